#include "plataforma/maquina/cuadro.hpp"

#include <algorithm>
#include <cstring>

#include "plataforma/maquina/consola.hpp"

namespace plataforma {

namespace {

std::array<std::uint32_t, 18> paleta_de(const Video& v) {
    std::array<std::uint32_t, 18> p{};
    for (int i = 0; i < 16; ++i) p[std::size_t(i)] = v.rgb(std::uint8_t(i));
    p[Cuadro::negro] = 0x000000;
    p[Cuadro::blanco] = 0xFFFFFF;
    return p;
}

// Where two rows start and stop differing (x0 inclusive, x1 exclusive),
// eight pixels at a time; x0 == x1 when they are the same.
Cuadro::Tramo tramo_distinto(const std::uint8_t* a, const std::uint8_t* b) {
    auto ocho = [](const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // A row written again as it was (most of what a program redraws) is
    // told at once, by the C library's widest compare.
    if (std::memcmp(a, b, Video::ancho) == 0) return {0, 0};
    int x0 = 0, x1 = Video::ancho;
    while (x0 + 8 <= x1 && ocho(a + x0) == ocho(b + x0)) x0 += 8;
    while (a[x0] == b[x0]) ++x0;
    while (x1 - 8 >= x0 && ocho(a + x1 - 8) == ocho(b + x1 - 8)) x1 -= 8;
    while (a[x1 - 1] == b[x1 - 1]) --x1;
    return {x0, x1};
}

// `a` grown to take in `b` (x0 == x1: no columns).
void unir(Cuadro::Tramo& a, Cuadro::Tramo b) {
    if (b.x0 >= b.x1) return;
    if (a.x0 >= a.x1) {
        a = b;
    } else {
        a.x0 = std::min(a.x0, b.x0);
        a.x1 = std::max(a.x1, b.x1);
    }
}

// The mouse driver's arrow: B its black outline, W white, blank the screen.
constexpr const char* dibujo_flecha[alto_flecha] = {
    "B",        "BB",       "BWB",       "BWWB",       "BWWWB",       "BWWWWB",
    "BWWWWWB",  "BWWWWWWB", "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWBBBBB", "BWWBWWB",
    "BWB BWWB", "BB  BWWB", "B    BWWB", "     BWWB",  "      BB",
};

bool cursor_encendido(const Cuadro& c) {
    return c.cursor.visible && c.cursor.encendido;
}

// Whether row y of c has its cursor or its arrow on it.
bool capas_en(const Cuadro& c, int y) {
    const int yc = c.cursor.fila * Video::alto_celda + cursor_primera_linea;
    return (cursor_encendido(c) && y >= yc && y < yc + cursor_lineas) ||
           (c.puntero.visible && y >= c.puntero.y && y < c.puntero.y + alto_flecha);
}

// Draws c's cursor and then its arrow over `fila`, row y of the screen `pantalla`
// (the same row, or a copy of it); what the pixels they cover held goes into
// `debajo`, in order (put back in the reverse order, it gives the screen).
void pintar_capas(const Cuadro& c, int y, const std::uint8_t* pantalla, std::uint8_t* fila,
                  std::vector<std::pair<std::uint32_t, std::uint8_t>>& debajo) {
    const std::uint32_t base = std::uint32_t(y) * Video::ancho;
    auto poner = [&](int x, std::uint8_t color) {
        if (x < 0 || x >= Video::ancho) return;
        debajo.emplace_back(base + std::uint32_t(x), pantalla[x]);
        fila[x] = color;
    };
    const int yc = c.cursor.fila * Video::alto_celda + cursor_primera_linea;
    if (cursor_encendido(c) && y >= yc && y < yc + cursor_lineas)
        for (int x = 0; x < Video::ancho_celda; ++x)
            poner(c.cursor.columna * Video::ancho_celda + x, Consola::color_consola);
    if (c.puntero.visible && y >= c.puntero.y && y < c.puntero.y + alto_flecha) {
        const char* linea = dibujo_flecha[y - c.puntero.y];
        for (int ax = 0; linea[ax]; ++ax)
            if (linea[ax] != ' ')
                poner(c.puntero.x + ax, linea[ax] == 'B' ? Cuadro::negro : Cuadro::blanco);
    }
}

}  // namespace

std::vector<std::uint8_t> Cuadro::pantalla() const {
    std::vector<std::uint8_t> p = pixeles;
    for (auto d = debajo.rbegin(); d != debajo.rend(); ++d)
        if (d->first < p.size()) p[d->first] = d->second;
    return p;
}

Cuadro cuadro_de(const Video& v, const Cuadro::Cursor& cursor, const Cuadro::Puntero& puntero) {
    Cuadro c;
    c.alto = v.alto();
    c.grafico = v.grafico();
    const auto pix = v.pixeles();
    c.pixeles.assign(pix.begin(), pix.end());
    c.paleta = paleta_de(v);
    c.cursor = cursor;
    c.puntero = puntero;
    for (int y = 0; y < c.alto; ++y) {
        if (!capas_en(c, y)) continue;
        std::uint8_t* fila = c.pixeles.data() + std::size_t(y) * Video::ancho;
        pintar_capas(c, y, pix.data() + std::size_t(y) * Video::ancho, fila, c.debajo);
    }
    c.todo = true;
    c.cambios.assign(std::size_t(c.alto), {});
    return c;
}

bool Cadencia::cambio(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p) const {
    if (!hay_ && !hay_pendiente_) return true;
    const Cuadro& q = hay_pendiente_ ? pendiente_ : cuadro_;
    const std::uint64_t version = hay_pendiente_ ? version_pendiente_ : version_;
    return v.alto() != q.alto || v.version() != version || !(c == q.cursor) || !(p == q.puntero) ||
           paleta_de(v) != q.paleta;
}

void Cadencia::tomar(Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p, std::int64_t t_ns,
                     bool ultima) {
    hueco_ns_ = std::max(hueco_ns_, t_ns - ultima_ns_);
    ultima_ns_ = t_ns;
    if (!ultima && t_ns <= proximo_ns_ && hueco_previo_ns_ > 0 &&
        t_ns + 2 * hueco_previo_ns_ < proximo_ns_)
        return;  // another sync point will come before the refresh
    if (t_ns > proximo_ns_) {
        // The refresh has passed. Its frame, when one was kept, waits for the
        // host's clock to get there; else the screen of now goes out at once.
        if (hay_pendiente_) return;
        proximo_ns_ = t_ns;
    }
    if (!cambio(v, c, p)) return;
    quitar_capas();
    Cuadro& q = pendiente_;
    std::vector<std::uint8_t>& kept = cuadro_.pixeles;
    const auto pix = v.pixeles();
    const auto sucias = v.sucias();
    if (kept.size() != pix.size()) {
        kept.assign(pix.begin(), pix.end());
        entero_ = true;
    } else if (!entero_) {
        for (std::size_t y = 0; y < sucias.size(); ++y) {
            if (!sucias[y]) continue;
            const std::uint8_t* nueva = pix.data() + y * Video::ancho;
            std::uint8_t* vieja = kept.data() + y * Video::ancho;
            const Cuadro::Tramo t = tramo_distinto(nueva, vieja);
            if (t.x0 >= t.x1) continue;
            std::copy(nueva + t.x0, nueva + t.x1, vieja + t.x0);
            unir(tramos_[y], t);
        }
    } else {
        for (std::size_t y = 0; y < sucias.size(); ++y)
            if (sucias[y])
                std::copy_n(pix.data() + y * Video::ancho, Video::ancho,
                            kept.data() + y * Video::ancho);
    }
    v.limpiar();
    q.alto = v.alto();
    q.grafico = v.grafico();
    q.paleta = paleta_de(v);
    q.cursor = c;
    q.puntero = p;
    version_pendiente_ = v.version();
    hay_pendiente_ = true;
}

std::int64_t Cadencia::refresco_de(std::int64_t t_ns) const {
    if (t_ns <= proximo_ns_)
        return proximo_ns_ - (proximo_ns_ - t_ns) / intervalo_ns * intervalo_ns;
    return proximo_ns_ + (t_ns - proximo_ns_ + intervalo_ns - 1) / intervalo_ns * intervalo_ns;
}

void Cadencia::quitar_capas() {
    Cuadro& q = cuadro_;
    for (auto d = q.debajo.rbegin(); d != q.debajo.rend(); ++d) {
        if (d->first >= q.pixeles.size()) continue;
        q.pixeles[d->first] = d->second;
        const int x = int(d->first % Video::ancho);
        unir(tramos_[d->first / Video::ancho], {x, x + 1});
    }
    q.debajo.clear();
}

const Cuadro& Cadencia::entregar(std::int64_t ahora_ns) {
    Cuadro& q = cuadro_;
    const Cuadro& n = pendiente_;
    quitar_capas();
    const bool todo = !hay_ || entero_ || n.alto != q.alto || n.paleta != q.paleta;
    // The cursor and the arrow, drawn over the screen kept; the columns they
    // cover changed too (where they were is marked already).
    for (int y = 0; y < n.alto; ++y) {
        if (!capas_en(n, y)) continue;
        std::uint8_t* fila = q.pixeles.data() + std::size_t(y) * Video::ancho;
        const std::size_t desde = q.debajo.size();
        pintar_capas(n, y, fila, fila, q.debajo);
        for (std::size_t i = desde; i < q.debajo.size(); ++i) {
            const int x = int(q.debajo[i].first % Video::ancho);
            unir(tramos_[std::size_t(y)], {x, x + 1});
        }
    }
    q.cambios.assign(std::size_t(n.alto), {});
    if (!todo) std::copy_n(tramos_.begin(), n.alto, q.cambios.begin());
    tramos_.fill({});
    entero_ = false;

    q.alto = n.alto;
    q.grafico = n.grafico;
    q.paleta = n.paleta;
    q.cursor = n.cursor;
    q.puntero = n.puntero;
    q.todo = todo;
    q.t_us = proximo_ns_ / 1000;
    hay_ = true;
    hay_pendiente_ = false;
    hueco_previo_ns_ = hueco_ns_;
    hueco_ns_ = 0;
    version_ = version_pendiente_;
    // The next refresh. A frame long after its refresh (the screen stood
    // still, the program waited, the host is slow) starts the count again.
    proximo_ns_ += intervalo_ns;
    if (proximo_ns_ <= ahora_ns) proximo_ns_ = ahora_ns + intervalo_ns;
    return q;
}

}  // namespace plataforma
