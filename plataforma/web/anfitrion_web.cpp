#include "plataforma/web/anfitrion_web.hpp"

#include <emscripten.h>

#include <algorithm>

#include "plataforma/maquina.hpp"

extern "C" {
// The page's side (biblioteca.js).
// Sleeps up to `ms` milliseconds; input arriving at the page ends it sooner.
void web_dormir(int ms);
// The next queued input: its kind (0 = none left) and two values.
int web_evento(int* valores);
// The rectangle x0 .. x1-1, y0 .. y1-1 of the screen changed: `rgba` holds the
// whole screen of 640 x `alto` pixels, four bytes each.
void web_pintar(const std::uint8_t* rgba, int alto, int x0, int y0, int x1, int y1);
// What is drawn over the screen: the text cursor (its cell, in the console's
// colour) and the mouse driver's arrow (its top left corner).
void web_capas(int cursor, int fila, int columna, std::uint32_t color, int flecha, int x, int y);
// The program waits for a key (the page may offer a phone its keyboard).
void web_esperando(int si);
}

namespace plataforma::web {

namespace {

// The VGA's text cursor blinks every 16 frames.
constexpr std::int64_t parpadeo_us = 266'667;
// A quick click must still be seen by the game's next mouse reads.
constexpr std::int64_t pulsacion_minima_us = 25'000;
constexpr std::int64_t sin_plazo = INT64_MAX;
// How often the sync points take the page's input.
constexpr std::int64_t bombeo_us = 2'000;
// The longest sleep: the page's blocks of sound and its controls are looked
// after at least this often.
constexpr std::int64_t sueno_max_us = 250'000;

// The kinds of input the page queues (biblioteca.js uses the same numbers).
enum Evento : int {
    ninguno = 0,
    especial = 1,  // a key without a character: Especial's number
    caracter = 2,  // a typed character: its Unicode code point
    mover = 3,     // the pointer, on the current mode's pixels: x, y
    pulsar = 4,    // a button went down: 0 left, 1 right, 2 middle
    soltar = 5,    // and up
    vaciar = 6,    // the page's control that empties the table
};

std::array<std::uint32_t, 16> colores_de(const Video& v) {
    std::array<std::uint32_t, 16> c{};
    for (int i = 0; i < 16; ++i) c[std::size_t(i)] = v.rgb(std::uint8_t(i));
    return c;
}

}  // namespace

std::int64_t reloj_us() {
    return std::int64_t(emscripten_get_now() * 1000.0);
}

AnfitrionWeb::AnfitrionWeb(void (*vaciar_tabla)()) : vaciar_tabla_(vaciar_tabla) {
    mostrada_.assign(std::size_t(Video::ancho) * 480, 0);
    rgba_.assign(mostrada_.size() * 4, 0);
}

// ---- input --------------------------------------------------------------------

void AnfitrionWeb::bombear(Maquina& m, bool siempre) {
    const std::int64_t ahora = reloj_us();
    if (!siempre && ahora - ultimo_bombeo_us_ < bombeo_us) return;
    ultimo_bombeo_us_ = ahora;
    audio_.atender(ahora);
    int v[2];
    for (int tipo; (tipo = web_evento(v)) != ninguno;) {
        switch (tipo) {
            case especial:
                if (v[0] >= 0 && v[0] <= int(Especial::suprimir))
                    m.teclado.poner(tecla_especial(Especial(v[0])));
                break;
            case caracter:
                if (auto t = tecla_de_caracter(char32_t(v[0]))) m.teclado.poner(*t);
                break;
            case mover:
                puntero_visto_ = true;
                x_ = v[0];
                y_ = v[1];
                break;
            case pulsar:
            case soltar:
                if (v[0] >= 0 && v[0] < 3) {
                    const unsigned bit = 1u << v[0];
                    if (tipo == pulsar) {
                        abajo_ |= bit;
                        pulsaciones_[std::size_t(v[0])] = {true, false, ahora};
                    } else {
                        abajo_ &= ~bit;
                    }
                }
                break;
            case vaciar:
                if (vaciar_tabla_) vaciar_tabla_();
                break;
            default:
                break;
        }
    }
}

void AnfitrionWeb::posicion(const Maquina& m, int& x, int& y) const {
    const int alto = m.video.alto();
    if (puntero_visto_) {
        x = std::clamp(x_, 0, Video::ancho - 1);
        y = std::clamp(y_, 0, alto - 1);
    } else {  // never over the page yet: the screen's centre
        x = Video::ancho / 2;
        y = alto / 2;
    }
}

EstadoPuntero AnfitrionWeb::puntero(const Maquina& m) {
    EstadoPuntero p;
    posicion(m, p.x, p.y);
    const std::int64_t ahora = reloj_us();
    for (std::size_t i = 0; i < 3; ++i) {
        Pulsacion& q = pulsaciones_[i];
        if ((abajo_ >> i & 1) || q.pendiente) p.botones |= 1u << i;
        // A press released before any read saw it stays down for one read and
        // a moment, so the game sees every click.
        if (q.pendiente) {
            if (q.leida && ahora - q.desde_us >= pulsacion_minima_us) q.pendiente = false;
            q.leida = true;
        }
    }
    return p;
}

// ---- presenting ---------------------------------------------------------------

AnfitrionWeb::Capas AnfitrionWeb::capas_de(const Maquina& m) const {
    Capas c;
    if (!m.video.grafico() && m.consola.fila() >= 0 && m.consola.fila() < m.video.filas() &&
        m.consola.columna() >= 0 && m.consola.columna() < Video::columnas) {
        c.cursor = (reloj_us() / parpadeo_us) % 2 == 0;
        c.fila = m.consola.fila();
        c.columna = m.consola.columna();
    }
    if (m.raton.instalado() && m.raton.visibilidad() >= 0) {
        c.flecha = true;
        posicion(m, c.x, c.y);
    }
    return c;
}

void AnfitrionWeb::pintar(const Maquina& m) {
    const int alto = m.video.alto();
    const auto pix = m.video.pixeles();
    const auto colores = colores_de(m.video);
    const bool todo = alto != alto_mostrado_ || colores != colores_mostrados_;
    // The rectangles that changed since the last present: bands of changed
    // rows, each as wide as its changes (the whole screen after a change of
    // mode or of colours). Only those pixels are turned into colours and
    // handed to the canvas.
    auto pasar = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t fila = std::size_t(y) * Video::ancho;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t rgb = colores[pix[fila + std::size_t(x)] & 15];
                std::uint8_t* d = rgba_.data() + 4 * (fila + std::size_t(x));
                d[0] = std::uint8_t(rgb >> 16);
                d[1] = std::uint8_t(rgb >> 8);
                d[2] = std::uint8_t(rgb);
                d[3] = 255;
            }
            std::copy(pix.begin() + std::ptrdiff_t(fila + std::size_t(x0)),
                      pix.begin() + std::ptrdiff_t(fila + std::size_t(x1)),
                      mostrada_.begin() + std::ptrdiff_t(fila + std::size_t(x0)));
        }
        web_pintar(rgba_.data(), alto, x0, y0, x1, y1);
    };
    if (todo) {
        pasar(0, 0, Video::ancho, alto);
    } else {
        int banda = -1, bx0 = 0, bx1 = 0;
        for (int y = 0; y <= alto; ++y) {
            int x0 = Video::ancho, x1 = 0;
            if (y < alto) {
                const std::uint8_t* nueva = pix.data() + std::size_t(y) * Video::ancho;
                const std::uint8_t* vieja = mostrada_.data() + std::size_t(y) * Video::ancho;
                if (!std::equal(nueva, nueva + Video::ancho, vieja)) {
                    x0 = 0;
                    x1 = Video::ancho;
                    while (nueva[x0] == vieja[x0]) ++x0;
                    while (nueva[x1 - 1] == vieja[x1 - 1]) --x1;
                }
            }
            if (x0 < x1) {
                if (banda < 0) {
                    banda = y;
                    bx0 = x0;
                    bx1 = x1;
                } else {
                    bx0 = std::min(bx0, x0);
                    bx1 = std::max(bx1, x1);
                }
            } else if (banda >= 0) {
                pasar(bx0, banda, bx1, y);
                banda = -1;
            }
        }
    }
    alto_mostrado_ = alto;
    colores_mostrados_ = colores;
    version_mostrada_ = m.video.version();
}

std::int64_t AnfitrionWeb::presentar(const Maquina& m) {
    const Capas c = capas_de(m);
    const std::int64_t ahora = reloj_us();
    std::int64_t proximo = sin_plazo;
    if (!m.video.grafico()) proximo = (ahora / parpadeo_us + 1) * parpadeo_us;
    const bool pantalla = m.video.version() != version_mostrada_ ||
                          m.video.alto() != alto_mostrado_ ||
                          colores_de(m.video) != colores_mostrados_;
    if (!pantalla && capas_enviadas_ && c == capas_mostradas_) return proximo;
    if (ahora - ultimo_present_us_ < intervalo_us_)
        return std::min(proximo, ultimo_present_us_ + intervalo_us_);
    if (pantalla) pintar(m);
    if (!capas_enviadas_ || !(c == capas_mostradas_)) {
        web_capas(c.cursor, c.fila, c.columna, m.video.rgb(Consola::color_consola), c.flecha, c.x,
                  c.y);
        capas_mostradas_ = c;
        capas_enviadas_ = true;
    }
    ultimo_present_us_ = ahora;
    return proximo;
}

// ---- the machine's sync points --------------------------------------------------

void AnfitrionWeb::ceder(std::int64_t hasta_us) {
    const std::int64_t ahora = reloj_us();
    std::int64_t tope = ahora + sueno_max_us;
    // A tone that sounds on needs its next blocks before the handed ones run out.
    if (audio_.sonando()) tope = ahora + 20'000;
    const std::int64_t falta = std::min(hasta_us, tope) - ahora;
    // The page's timers count whole ms and fire a little late: a sleep is
    // rounded to the nearest ms, and one under a ms is a bare yield (a few of
    // them, each a turn of the page's event loop, make up the rest).
    web_dormir(int((std::max<std::int64_t>(falta, 0) + 500) / 1000));
}

void AnfitrionWeb::sincronizar(Maquina& m) {
    ultima_sincronia_us_ = reloj_us();
    bombear(m);
    presentar(m);
}

void AnfitrionWeb::dormir_hasta(Maquina& m, std::int64_t hasta_us) {
    for (;;) {
        bombear(m, true);
        // A sleep between two of the program's sync points falls in the middle
        // of its drawing: showing it would show a frame the program never
        // finished. Only a long stretch of drawing with no sync point, like the
        // title's slide, is shown as it goes.
        const bool a_medias = reloj_us() - ultima_sincronia_us_ < 2 * intervalo_us_;
        const std::int64_t plazo = std::min(a_medias ? sin_plazo : presentar(m), hasta_us);
        if (reloj_us() >= hasta_us) return;
        ceder(plazo);
    }
}

void AnfitrionWeb::esperar_tecla(Maquina& m) {
    web_esperando(1);
    for (;;) {
        bombear(m, true);
        if (!m.teclado.vacio()) break;
        ceder(presentar(m));
    }
    web_esperando(0);
    // Clicks made while the game waited for a key are not its clicks.
    for (auto& q : pulsaciones_) q.pendiente = false;
}

void AnfitrionWeb::altavoz(std::int64_t t_us, double hz) {
    audio_.cambio(t_us, hz);
}

}  // namespace plataforma::web
