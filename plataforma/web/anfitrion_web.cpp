#include "plataforma/web/anfitrion_web.hpp"

#include <emscripten.h>

#include <algorithm>

#include "plataforma/maquina/consola.hpp"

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
// The program waits for input (the page may offer a phone its keyboard).
void web_esperando(int si);
}

namespace plataforma::web {

namespace {

// How often the sync points take the page's input.
constexpr std::int64_t toma_us = 2'000;
// The longest sleep: the page's blocks of sound and its controls are looked
// after at least this often.
constexpr std::int64_t sueno_max_us = 250'000;

// The kinds of input the page queues (biblioteca.js uses the same numbers).
enum Entrada : int {
    ninguna = 0,
    especial = 1,  // a key without a character: Especial's number
    caracter = 2,  // a typed character: its Unicode code point
    mover = 3,     // the pointer, on the current mode's pixels: x, y
    pulsar = 4,    // a button went down: 0 left, 1 right, 2 middle
    soltar = 5,    // and up
    vaciar = 6,    // the page's control that empties the table
    cerrar = 7,    // the page ends the run (a replay takes its place)
};

}  // namespace

std::int64_t reloj_us() {
    return std::int64_t(emscripten_get_now() * 1000.0);
}

AnfitrionWeb::AnfitrionWeb(void (*vaciar_tabla)()) : vaciar_tabla_(vaciar_tabla) {
    rgba_.assign(std::size_t(Video::ancho) * 480 * 4, 0);
}

// ---- input --------------------------------------------------------------------

bool AnfitrionWeb::tomar(ColaEventos& cola, bool siempre) {
    const std::int64_t ahora = reloj_us();
    if (!siempre && ahora - ultima_toma_us_ < toma_us) return false;
    ultima_toma_us_ = ahora;
    audio_.atender(ahora);
    bool hubo = false;
    int v[2];
    for (int tipo; (tipo = web_evento(v)) != ninguna;) {
        switch (tipo) {
            case especial:
                if (v[0] >= 0 && v[0] <= int(Especial::suprimir)) {
                    cola.poner(Evento::de_especial(Especial(v[0]), ahora));
                    hubo = true;
                }
                break;
            case caracter:
                cola.poner(Evento::de_caracter(char32_t(v[0]), ahora));
                hubo = true;
                break;
            case mover:
                cola.poner(Evento::movido(v[0], v[1], ahora));
                hubo = true;
                break;
            case pulsar:
            case soltar:
                if (v[0] >= 0 && v[0] < 3) {
                    cola.poner(Evento::pulsado(v[0], tipo == pulsar, ahora));
                    hubo = true;
                }
                break;
            case vaciar:
                if (vaciar_tabla_) vaciar_tabla_();
                break;
            case cerrar:
                cola.pedir_cierre();
                hubo = true;
                break;
            default:
                break;
        }
    }
    return hubo;
}

// ---- presenting ---------------------------------------------------------------

void AnfitrionWeb::presentar(const Cuadro& c) {
    // The rectangles that changed: bands of changed rows, each as wide as its
    // changes. Only those pixels are turned into colours and handed over.
    auto pasar = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t fila = std::size_t(y) * Video::ancho;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t rgb = c.paleta[c.pixeles[fila + std::size_t(x)] & 15];
                std::uint8_t* d = rgba_.data() + 4 * (fila + std::size_t(x));
                d[0] = std::uint8_t(rgb >> 16);
                d[1] = std::uint8_t(rgb >> 8);
                d[2] = std::uint8_t(rgb);
                d[3] = 255;
            }
        }
        web_pintar(rgba_.data(), c.alto, x0, y0, x1, y1);
    };
    if (c.todo) {
        pasar(0, 0, Video::ancho, c.alto);
    } else {
        int banda = -1, bx0 = 0, bx1 = 0;
        for (int y = 0; y <= c.alto; ++y) {
            const bool cambia =
                y < c.alto && c.cambios[std::size_t(y)].x0 < c.cambios[std::size_t(y)].x1;
            if (cambia) {
                const Cuadro::Tramo t = c.cambios[std::size_t(y)];
                if (banda < 0) {
                    banda = y;
                    bx0 = t.x0;
                    bx1 = t.x1;
                } else {
                    bx0 = std::min(bx0, t.x0);
                    bx1 = std::max(bx1, t.x1);
                }
            } else if (banda >= 0) {
                pasar(bx0, banda, bx1, y);
                banda = -1;
            }
        }
    }
    // The overlays, when they changed.
    const Cuadro::Cursor cursor =
        c.cursor.visible && c.cursor.encendido ? c.cursor : Cuadro::Cursor{};
    if (!capas_enviadas_ || !(cursor == cursor_) || !(c.puntero == puntero_)) {
        web_capas(cursor.visible, cursor.fila, cursor.columna, c.paleta[Consola::color_consola],
                  c.puntero.visible, c.puntero.x, c.puntero.y);
        cursor_ = cursor;
        puntero_ = c.puntero;
        capas_enviadas_ = true;
    }
}

// ---- waiting --------------------------------------------------------------------

void AnfitrionWeb::ceder(std::int64_t hasta_us) {
    const std::int64_t ahora = reloj_us();
    std::int64_t tope = ahora + sueno_max_us;
    // A tone that sounds on needs its next blocks before the handed ones run out.
    if (audio_.sonando()) tope = ahora + 20'000;
    const std::int64_t falta = std::min(hasta_us, tope) - ahora;
    // The page's timers count whole ms: a sleep is rounded up, since one that
    // ends early costs another turn of the page's event loop, and a frame's
    // work starts early enough to lose a ms. Nothing left is a bare yield.
    web_dormir(int((std::max<std::int64_t>(falta, 0) + 999) / 1000));
}

void AnfitrionWeb::dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) {
    for (;;) {
        tomar(cola, true);
        if (reloj_us() >= hasta_us) return;
        ceder(hasta_us);
    }
}

void AnfitrionWeb::esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) {
    if (tomar(cola, false) || reloj_us() >= hasta_us) return;
    web_esperando(1);
    while (!tomar(cola, true) && reloj_us() < hasta_us) ceder(hasta_us);
    web_esperando(0);
}

void AnfitrionWeb::altavoz(std::int64_t t_us, double hz) {
    audio_.cambio(t_us, hz);
}

}  // namespace plataforma::web
