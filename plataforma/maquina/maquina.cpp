#include "plataforma/maquina/maquina.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <utility>

#include "plataforma/maquina/suma.hpp"

namespace plataforma {

namespace {
Maquina* actual = nullptr;
}

Maquina::Maquina(Anfitrion& a, Opciones o)
    : anfitrion(a),
      opciones(std::move(o)),
      consola(*this),
      grafico(*this),
      interprete(*this),
      raton(*this),
      temporizador(*this),
      reloj(*this),
      disco(opciones.carpeta) {
    raton.instalado(opciones.raton);
    // Waiting for a file that another program holds keeps the window alive.
    // (A close of the window or a signal meanwhile ends the program.)
    disco.esperar = [this](int ms) { dormir_hasta(anfitrion.ahora_us() + ms * 1000); };
}

void Maquina::sincronizar() {
    anfitrion.esperar_entrada(eventos, 0);
    tomar_eventos();
    ultima_sincronia_ns_ = reloj.tiempo_ns();
    tomar_cuadro(false);
    if (cinta) revisar_cinta();
    presentar_si_toca();
}

void Maquina::esperar_tecla() {
    sincronizar();
    const bool espera = teclado.vacio();
    // Waiting for a key, the program is not using the mouse: the host lets
    // its pointer go.
    if (espera) raton.soltar();
    if (espera && cinta) cinta->espera_empieza(reloj.desde_inicio_ns(), suma_pantalla());
    // A replay's wait has its input at once: nothing to wait for.
    const bool reproduce = cinta && cinta->reproduce();
    esperando_ = espera;
    while (teclado.vacio()) {
        // The program waits: its screen is whole, and nothing more of it
        // comes before the next refresh. (A frame due now goes out first;
        // the screen is then kept for the refresh after it.)
        presentar_si_toca();
        tomar_cuadro(true);
        presentar_si_toca();
        anfitrion.esperar_entrada(eventos, reproduce ? 0 : proxima_imagen_us());
        reloj.reanudar();
        tomar_eventos();
        if (cinta) revisar_cinta();
    }
    // Clicks made while the program waited for a key are not its clicks.
    esperando_ = false;
    raton.olvidar_clics();
    reloj.reanudar();
    if (espera && cinta) reloj.seguir_en(cinta->espera_acaba(reloj.desde_inicio_ns()));
}

void Maquina::revisar_cinta() {
    const std::int64_t t = reloj.desde_inicio_ns();
    if (!cinta->en_espera() && cinta->suma_toca(t)) cinta->suma(t, suma_pantalla());
    if (const auto estado = cinta->fin(t)) cortar(*estado);
}

std::uint32_t Maquina::suma_pantalla() const {
    std::array<std::uint32_t, 16> colores;
    for (int i = 0; i < 16; ++i) colores[std::size_t(i)] = video.rgb(std::uint8_t(i));
    // A screen that has not changed since the last checksum has the same one.
    if (suma_.hay && suma_.version == video.version() && suma_.colores == colores &&
        suma_.alto == video.alto())
        return suma_.valor;
    suma_ = {true, video.version(), video.alto(), colores,
             plataforma::suma_pantalla(video.pixeles(), colores)};
    return suma_.valor;
}

void Maquina::dormir_hasta(std::int64_t hasta_us) {
    // A long stretch of drawing with no sync point (the title's slide) is
    // shown as it goes; between two close sync points the screen is half
    // drawn, and waits for the next one.
    if (reloj.tiempo_ns() - ultima_sincronia_ns_ >= 2 * Cadencia::intervalo_ns) tomar_cuadro(true);
    // A frame due meanwhile goes out on time (one that is due already, at
    // once).
    const std::int64_t sale_ns = salida_ns();
    if (sale_ns != Cadencia::nunca && (sale_ns + 999) / 1000 < hasta_us) {
        if (anfitrion.ahora_us() * 1000 < sale_ns) {
            anfitrion.dormir_hasta(eventos, (sale_ns + 999) / 1000);
            if (eventos.cierre_pedido()) cortar(0);
        }
        presentar_si_toca();
    }
    anfitrion.dormir_hasta(eventos, hasta_us);
    if (eventos.cierre_pedido()) cortar(0);
    presentar_si_toca();
}

void Maquina::tomar_eventos() {
    // The window's screenshot key: the screen is taken here, at the sync
    // point after it, where the program's frame is whole (and where a replay
    // takes it again).
    const int capturas = eventos.tomar_capturas();
    if (cinta) {
        // Recording, what the host posted is written down; replaying, it is
        // dropped (Escape ends the replay) and the recording's input is taken.
        tomados_.clear();
        // Input that comes with a close request never reaches the program
        // (it ends here): it is neither acted on nor recorded, so that the
        // recording ends where the run did, a wait with nothing more.
        const bool cierre = eventos.cierre_pedido();
        const std::pair<int, int> antes{raton.x_anfitrion(), raton.y_anfitrion()};
        while (!eventos.vacia()) {
            const Evento e = eventos.sacar();
            if (!cinta->reproduce()) {
                if (cierre) continue;
                // Each event acts as it is taken: a relative move's place
                // comes from where the moves before it left the driver.
                tomados_.push_back(toma_de(absoluto(e)));
                actuar(evento_de(tomados_.back()));
            } else if (e.tipo == Evento::Tipo::tecla &&
                       e.exploracion == tecla_especial(Especial::escape).exploracion) {
                cortar(0);
            }
        }
        if (!cinta->reproduce()) {
            // The devices act on the events as posted; the tape gets them
            // with the pointer's moves put together.
            for (int i = 0; i < capturas; ++i) tomados_.push_back({.tipo = Toma::Tipo::captura});
            if (!tomados_.empty()) {
                escritos_ = tomados_;
                juntar_movimientos(escritos_, antes);
            } else {
                escritos_.clear();
            }
            cinta->entrada(reloj.desde_inicio_ns(), escritos_);
            for (int i = 0; i < capturas; ++i) capturar_pantalla(true);
        } else {
            // The player's own screenshots are taken too.
            for (int i = 0; i < capturas; ++i) capturar_pantalla(true);
            cinta->entrada(reloj.desde_inicio_ns(), tomados_);
            for (const auto& r : tomados_) {
                if (r.tipo == Toma::Tipo::captura)
                    capturar_pantalla(false);
                else
                    actuar(evento_de(r));
            }
        }
    } else {
        while (!eventos.vacia()) actuar(absoluto(eventos.sacar()));
        for (int i = 0; i < capturas; ++i) capturar_pantalla(true);
    }
    if (eventos.cierre_pedido()) cortar(0);
}

// Several moves of the pointer taken at once: the driver keeps the last
// place, and whether any of them moved it (which undoes a place the program
// set). So a run of moves is written as its last one, after the first that
// moved the pointer when the last brings it back where it was.
void Maquina::juntar_movimientos(std::vector<Toma>& rs, std::pair<int, int> donde) const {
    using Tipo = Toma::Tipo;
    auto lugar = [&](const Toma& r) {
        return std::pair{std::clamp(r.x, 0, Video::ancho - 1),
                         std::clamp(r.y, 0, video.alto() - 1)};
    };
    std::size_t j = 0;
    for (std::size_t i = 0; i < rs.size();) {
        if (rs[i].tipo != Tipo::puntero) {
            rs[j++] = rs[i++];
            continue;
        }
        std::size_t fin = i;
        while (fin < rs.size() && rs[fin].tipo == Tipo::puntero) ++fin;
        const auto ultimo = rs[fin - 1];
        if (lugar(ultimo) == donde)
            for (std::size_t k = i; k + 1 < fin; ++k)
                if (lugar(rs[k]) != donde) {
                    rs[j++] = rs[k];
                    break;
                }
        rs[j++] = ultimo;
        donde = lugar(ultimo);
        i = fin;
    }
    rs.resize(j);
}

Evento Maquina::absoluto(const Evento& e) {
    if (e.tipo != Evento::Tipo::desplazamiento) return e;
    const auto [x, y] = raton.tras_desplazamiento(e.x, e.y);
    return Evento::movido(x, y, e.t_us);
}

void Maquina::actuar(const Evento& e) {
    switch (e.tipo) {
        case Evento::Tipo::tecla:
            if (auto t = tecla_de(e.exploracion, e.caracter)) teclado.poner(*t);
            break;
        case Evento::Tipo::movimiento:
            raton.mover(e.x, e.y);
            break;
        case Evento::Tipo::desplazamiento:
            actuar(absoluto(e));
            break;
        case Evento::Tipo::boton_abajo:
        case Evento::Tipo::boton_arriba:
            raton.boton(e.boton, e.tipo == Evento::Tipo::boton_abajo);
            break;
    }
}

Toma toma_de(const Evento& e) {
    using Tipo = Toma::Tipo;
    Toma r;
    switch (e.tipo) {
        case Evento::Tipo::tecla:
            r.tipo = Tipo::tecla;
            break;
        case Evento::Tipo::movimiento:
        case Evento::Tipo::desplazamiento:  // (the machine records none: see absoluto)
            r.tipo = Tipo::puntero;
            break;
        case Evento::Tipo::boton_abajo:
            r.tipo = Tipo::boton_abajo;
            break;
        case Evento::Tipo::boton_arriba:
            r.tipo = Tipo::boton_arriba;
            break;
    }
    r.exploracion = e.exploracion;
    r.caracter = e.caracter;
    r.x = e.x, r.y = e.y;
    r.boton = e.boton;
    return r;
}

Evento evento_de(const Toma& r) {
    using Tipo = Toma::Tipo;
    Evento e;
    e.tipo = r.tipo == Tipo::puntero        ? Evento::Tipo::movimiento
             : r.tipo == Tipo::boton_abajo  ? Evento::Tipo::boton_abajo
             : r.tipo == Tipo::boton_arriba ? Evento::Tipo::boton_arriba
                                            : Evento::Tipo::tecla;
    e.exploracion = r.exploracion;
    e.caracter = r.caracter;
    e.x = r.x, e.y = r.y;
    e.boton = r.boton;
    return e;
}

Cuadro::Cursor Maquina::cursor() const {
    Cuadro::Cursor c;
    if (video.grafico()) return c;
    c.visible = true;
    // The blink counts from the program's start, on the machine's own time:
    // a replay shows it where the recorded run did, wherever the host's clock
    // stood when each began.
    c.encendido = (reloj.desde_inicio_ns() / Cadencia::parpadeo_ns) % 2 == 0;
    c.fila = consola.fila();
    c.columna = consola.columna();
    return c;
}

Cuadro::Puntero Maquina::puntero() const {
    Cuadro::Puntero p;
    p.en_uso = raton.instalado() && raton.en_uso();
    if (!raton.instalado() || raton.visibilidad() < 0) return p;
    p.visible = true;
    p.x = raton.x_anfitrion();
    p.y = raton.y_anfitrion();
    return p;
}

std::int64_t Maquina::salida_ns() const {
    const std::int64_t plazo = cadencia.plazo_ns();
    if (plazo == Cadencia::nunca) return plazo;
    // Once the machine's time is past the refresh, no later sync point
    // changes its frame: it is whole, and goes out a little early.
    return reloj.tiempo_ns() > plazo ? plazo - Reloj::antelacion_us * 1000 : plazo;
}

void Maquina::presentar_si_toca() {
    const std::int64_t sale_ns = salida_ns();
    if (sale_ns == Cadencia::nunca) return;
    const std::int64_t ahora = anfitrion.ahora_us() * 1000;
    if (ahora >= sale_ns) presentar(cadencia.entregar(ahora));
}

void Maquina::presentar(const Cuadro& c) {
    anfitrion.presentar(c);
}

void Maquina::tomar_cuadro(bool ultima) {
    cadencia.tomar(video, cursor(), puntero(), reloj.tiempo_ns(), ultima);
}

void Maquina::capturar_pantalla(bool propia) {
    // The screen as it stands, shown and taken (whatever the cadence kept).
    Cuadro c = cuadro_de(video, cursor(), puntero());
    c.t_us = reloj.tiempo_us();
    anfitrion.presentar(c);
    cadencia.otro_cuadro();
    anfitrion.capturar(propia);
}

std::int64_t Maquina::proxima_imagen_us() const {
    if (cadencia.plazo_ns() != Cadencia::nunca) return (cadencia.plazo_ns() + 999) / 1000;
    if (!video.grafico()) {
        // The cursor's next blink, on the host's clock.
        const std::int64_t inicio_ns = reloj.tiempo_ns() - reloj.desde_inicio_ns();
        const std::int64_t parpadeo =
            (reloj.desde_inicio_ns() / Cadencia::parpadeo_ns + 1) * Cadencia::parpadeo_ns;
        return (inicio_ns + parpadeo + 999) / 1000;
    }
    return INT64_MAX;
}

Maquina& maquina() {
    assert(actual != nullptr);
    return *actual;
}

MaquinaActual::MaquinaActual(Maquina& m) : anterior_(actual) {
    actual = &m;
}
MaquinaActual::~MaquinaActual() {
    actual = anterior_;
}

int ejecutar(Maquina& m, int (*programa)()) {
    MaquinaActual en(m);
    int estado;
    try {
        estado = programa();
    } catch (const FinPrograma& fin) {
        if (fin.desde_fuera) return fin.estado;
        estado = fin.estado;
    }
    // The program ended by itself: a replay's recording ends here too.
    if (m.cinta) m.cinta->acaba(m.reloj.desde_inicio_ns());
    return estado;
}

}  // namespace plataforma
