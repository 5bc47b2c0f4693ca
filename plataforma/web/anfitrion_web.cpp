#include "plataforma/web/anfitrion_web.hpp"

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/fuente_vga.hpp"
#include "plataforma/web/entradas.hpp"

extern "C" {
// The page's side (biblioteca.js).
// Sleeps up to `ms` milliseconds; input arriving at the page ends it sooner.
void web_dormir(int ms);
// The next queued input: its kind (0 = none left) and two values.
int web_evento(int* valores);
// The rectangle x0 .. x1-1, y0 .. y1-1 of the screen changed: `rgba` holds the
// whole screen of 640 x `alto` pixels, four bytes each.
void web_pintar(const std::uint8_t* rgba, int alto, int x0, int y0, int x1, int y1);
// A screenshot: `rgba` holds the screen alone (no cursor, no arrow), 640 x
// `alto` pixels of four bytes each.
void web_captura(const std::uint8_t* rgba, int alto);
// What the program waits for: 0 nothing (it runs), 1 a key, 2 a typed line
// (the page may offer a phone its keyboard or its own answers).
void web_esperando(int que);
// A label over the picture, in the VGA's letters: `n` glyphs of 16 rows each
// (none takes it away), in the middle (cual 0) or the top right corner (1),
// for `ms` milliseconds (0: until the next).
void web_rotulo(int cual, int n, const std::uint8_t* glifos, int ms);
// The pause began (1) or ended (0).
void web_pausa(int si);
// The volume: what the sound is scaled by, the level and the mute, for the
// page to apply and keep; web_volumen_guardado gives what it kept (0: none).
void web_volumen(int efectivo, int por_ciento, int silencio);
int web_volumen_guardado(int* valores);
}

namespace plataforma::web {

namespace {

// How often the sync points take the page's input.
constexpr std::int64_t toma_us = 2'000;
// The longest sleep: the page's blocks of sound and its controls are looked
// after at least this often.
constexpr std::int64_t sueno_max_us = 250'000;

void poner_rgba(std::uint8_t* d, std::uint32_t rgb) {
    d[0] = std::uint8_t(rgb >> 16);
    d[1] = std::uint8_t(rgb >> 8);
    d[2] = std::uint8_t(rgb);
    d[3] = 255;
}

// How long the volume's label shows.
constexpr int aviso_ms = 1'500;

void rotulo(int cual, const std::string& texto, int ms) {
    const std::string bytes = cp437::de_utf8(texto);
    std::vector<std::uint8_t> glifos;
    for (const char c : bytes) {
        const Glifo& g = glifo_vga(std::uint8_t(c));
        glifos.insert(glifos.end(), g.begin(), g.end());
    }
    web_rotulo(cual, int(bytes.size()), glifos.data(), ms);
}

}  // namespace

std::int64_t reloj_us() {
    return std::int64_t(emscripten_get_now() * 1000.0);
}

AnfitrionWeb::AnfitrionWeb(void (*vaciar_tabla)()) : vaciar_tabla_(vaciar_tabla) {
    rgba_.assign(std::size_t(Video::ancho) * 480 * 4, 0);
    int v[2];
    if (web_volumen_guardado(v)) volumen_ = {std::clamp(v[0], 0, 100), v[1] != 0};
    web_volumen(volumen_.efectivo(), volumen_.por_ciento, volumen_.silencio);
}

// ---- the pause and the volume ---------------------------------------------------

void AnfitrionWeb::pausar(Pausa por) {
    if (pausa_ != Pausa::no) return;
    pausa_ = por;
    audio_.pausa(reloj_.pausar(ultimo_altavoz_us_));
    rotulo(0, "PAUSA", 0);
    web_pausa(1);
}

void AnfitrionWeb::reanudar() {
    if (pausa_ == Pausa::no) return;
    pausa_ = Pausa::no;
    const std::int64_t hueco = reloj_.reanudar();
    audio_.reanudacion(reloj_.pausa_en_us(), hueco);
    rotulo(0, "", 0);
    web_pausa(0);
}

void AnfitrionWeb::mientras_pausa(ColaEventos& cola) {
    // The machine is held here: its time stands still, the page's input is
    // taken (its keys of the pause and the volume; the game's wait).
    while (pausa_ != Pausa::no) {
        web_dormir(audio_.sonando() ? 20 : int(sueno_max_us / 1000));
        tomar(cola, true);
    }
}

void AnfitrionWeb::cambiar_volumen(int cual, int nivel) {
    const Volumen antes = volumen_;
    switch (cual) {
        case 0:
            volumen_.bajar();
            break;
        case 1:
            volumen_.subir();
            break;
        case 2:
            volumen_.silenciar();
            break;
        default:
            volumen_.poner(nivel);
            break;
    }
    web_volumen(volumen_.efectivo(), volumen_.por_ciento, volumen_.silencio);
    // A key shows what it did even at the end of the range, as in the window.
    if (cual <= 2 || volumen_ != antes) rotulo(1, volumen_.rotulo(), aviso_ms);
}

// ---- input --------------------------------------------------------------------

bool AnfitrionWeb::tomar(ColaEventos& cola, bool siempre) {
    const int que = espera ? espera() : 0;
    if (que != espera_enviada_) {
        espera_enviada_ = que;
        web_esperando(que);
    }
    const std::int64_t anfitrion = reloj_us();
    if (!siempre && anfitrion - ultima_toma_us_ < toma_us) return false;
    ultima_toma_us_ = anfitrion;
    audio_.atender(reloj_.ahora());
    bool hubo = false;
    int v[2];
    for (int tipo; (tipo = web_evento(v)) != ninguna;) {
        // Paused, the machine takes no input but a button let go.
        if (pausa_ != Pausa::no && tipo != soltar && tipo < vaciar) continue;
        const std::int64_t ahora = reloj_.ahora();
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
            case pausa:
                if (v[0] == 0 && pausa_ != Pausa::no)
                    reanudar();
                else if (v[0] == 0)
                    pausar(Pausa::tecla);
                else if (v[0] == 1)
                    pausar(Pausa::foco);
                else if (pausa_ == Pausa::foco)
                    reanudar();
                break;
            case volumen:
                cambiar_volumen(v[0], v[1]);
                break;
            case captura:
                dar_captura();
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
                const std::uint8_t p = c.pixeles[fila + std::size_t(x)];
                poner_rgba(rgba_.data() + 4 * (fila + std::size_t(x)),
                           c.paleta[p < c.paleta.size() ? p : 0]);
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
    // What the cursor and the arrow cover, for a screenshot.
    alto_ = c.alto;
    paleta_ = c.paleta;
    debajo_ = c.debajo;
}

void AnfitrionWeb::dar_captura() {
    // The frame shown, with the screen's own pixels put back where the cursor
    // and the arrow cover it.
    captura_.assign(rgba_.begin(), rgba_.begin() + std::ptrdiff_t(alto_) * Video::ancho * 4);
    for (const auto& [i, p] : debajo_)
        if (4 * std::size_t(i) < captura_.size())
            poner_rgba(captura_.data() + 4 * std::size_t(i), paleta_[p & 15]);
    web_captura(captura_.data(), alto_);
}

// ---- waiting --------------------------------------------------------------------

void AnfitrionWeb::ceder(std::int64_t hasta_us) {
    const std::int64_t ahora = reloj_.ahora();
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
        mientras_pausa(cola);
        if (reloj_.ahora() >= hasta_us) return;
        ceder(hasta_us);
    }
}

void AnfitrionWeb::esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) {
    const bool hubo = tomar(cola, false);
    mientras_pausa(cola);
    if (hubo || !cola.vacia() || reloj_.ahora() >= hasta_us) return;
    for (;;) {
        const bool llego = tomar(cola, true);
        mientras_pausa(cola);
        if (llego || !cola.vacia() || reloj_.ahora() >= hasta_us) break;
        ceder(hasta_us);
    }
}

void AnfitrionWeb::altavoz(std::int64_t t_us, double hz) {
    ultimo_altavoz_us_ = t_us;
    audio_.cambio(t_us, hz);
}

}  // namespace plataforma::web
