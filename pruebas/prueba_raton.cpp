// The mouse: the game's wrappers and the driver behind interrupt 33h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/maquina/fuente_vga.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/programa/juego_quimpo.hpp"
#include "plataforma/sdl/png.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"
#include "quimpo/dispositivos/puertos.hpp"
#include "quimpo/dispositivos/raton.hpp"

namespace {

using plataforma::Registros;

std::string ver_registros(const Registros& r) {
    char t[64];
    std::snprintf(t, sizeof t, "AX=%04X BX=%04X CX=%04X DX=%04X", r.ax, r.bx, r.cx, r.dx);
    return t;
}

// A machine in mode 18 with the host's pointer at hand and every interrupt 33h
// call recorded.
class Raton : public ::testing::Test {
  protected:
    void SetUp() override {
        m.grafico.poner_modo(18);
        m.mirilla = &puertas;
    }
    Registros llamar(Registros r) {
        m.int33(r);
        return r;
    }
    // The host's pointer goes to (x, y) with `botones` down: the events a host
    // posts, taken at the next call.
    void puntero(int x, int y, unsigned botones = 0) {
        m.eventos.poner(plataforma::Evento::movido(x, y));
        for (int b = 0; b < 3; ++b)
            if ((botones_ ^ botones) >> b & 1)
                m.eventos.poner(plataforma::Evento::pulsado(b, botones >> b & 1));
        botones_ = botones;
    }
    unsigned botones_ = 0;

    banco::Banco host;
    plataforma::Maquina m{host};
    plataforma::MaquinaActual actual{m};
    // Every interrupt 33h call, as it crosses the machine's door.
    banco::Puertas puertas;
    std::vector<banco::Puertas::Llamada>& llamadas = puertas.llamadas;
};

// Each wrapper, in the order of the rows: what reaches the driver, what comes
// back, and what the wrapper makes of it. The left and middle buttons are
// down, and after the reset the host's pointer moves to (123, 45).
TEST_F(Raton, TraficoDeLosEnvoltorios) {
    puntero(0, 0, 1 | 4);
    using R = std::vector<int>;
    std::int16_t x = -1, y = -1;
    struct Fila {
        const char* envoltorio;
        std::function<R()> llamar;
        Registros entrada, salida;
        R resultado;
    };
    const std::vector<Fila> tabla = {
        {"instala",
         [&] {
             quimpo::instala();
             puntero(123, 45, 1 | 4);
             return R{};
         },
         {0, 0, 0, 0},
         {0xFFFF, 3, 0, 0},
         {}},
        {"ver",
         [&] {
             quimpo::ver();
             return R{m.raton.visibilidad()};
         },
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         {0}},
        {"oculta",
         [&] {
             quimpo::oculta();
             return R{m.raton.visibilidad()};
         },
         {2, 2, 2, 2},
         {2, 2, 2, 2},
         {-1}},
        {"pos",
         [&] {
             quimpo::pos(&x, &y);
             return R{x, y};
         },
         {3, 0, 0, 0},
         {3, 5, 123, 45},
         {123, 45}},
        {"der", [] { return R{quimpo::der()}; }, {3, 0, 0, 0}, {3, 5, 123, 45}, {0}},
        {"izq", [] { return R{quimpo::izq()}; }, {3, 0, 0, 0}, {3, 5, 123, 45}, {1}},
        {"cen", [] { return R{quimpo::cen()}; }, {3, 0, 0, 0}, {3, 5, 123, 45}, {4}},
        // BX 1 asks for the right button's releases (none); AX bit 0 is the left button.
        {"solizq", [] { return R{quimpo::solizq()}; }, {6, 1, 0, 0}, {5, 0, 0, 0}, {1}},
        {"sensi",
         [&] {
             quimpo::sensi();
             return R{m.raton.mickeys_x(), m.raton.mickeys_y()};
         },
         {15, 0, 30, 60},
         {15, 0, 30, 60},
         {30, 60}},
        {"poner",
         [] {
             quimpo::poner(100, 200);
             return R{};
         },
         {4, 0, 100, 200},
         {4, 0, 100, 200},
         {}},
        // The host's pointer has not moved since: the set position holds.
        {"pos",
         [&] {
             quimpo::pos(&x, &y);
             return R{x, y};
         },
         {3, 0, 0, 0},
         {3, 5, 100, 200},
         {100, 200}},
        // Given the wrong way round, the range is taken the right way round.
        {"maxhor",
         [] {
             quimpo::maxhor(20, 10);
             return R{};
         },
         {7, 0, 20, 10},
         {7, 0, 20, 10},
         {}},
        {"maxver",
         [] {
             quimpo::maxver(-30, 40);
             return R{};
         },
         {8, 0, 0xFFE2, 40},
         {8, 0, 0xFFE2, 40},
         {}},
        {"pos",
         [&] {
             quimpo::pos(&x, &y);
             return R{x, y};
         },
         {3, 0, 0, 0},
         {3, 5, 20, 40},
         {20, 40}},
    };
    for (const auto& f : tabla) {
        SCOPED_TRACE(f.envoltorio);
        llamadas.clear();
        EXPECT_EQ(f.llamar(), f.resultado);
        ASSERT_EQ(llamadas.size(), 1u);
        EXPECT_EQ(ver_registros(llamadas[0].entrada), ver_registros(f.entrada));
        EXPECT_EQ(ver_registros(llamadas[0].salida), ver_registros(f.salida));
    }
}

TEST_F(Raton, CadaBotonConLosDemasPulsados) {
    quimpo::instala();
    for (unsigned b = 0; b < 8; ++b) {
        SCOPED_TRACE("buttons " + std::to_string(b));
        puntero(10, 10, b);
        EXPECT_EQ(quimpo::izq(), (b & 1) ? 1 : 0);
        EXPECT_EQ(quimpo::der(), (b & 2) ? 2 : 0);
        EXPECT_EQ(quimpo::cen(), (b & 4) ? 4 : 0);
    }
}

TEST_F(Raton, SinDriverTodoQuedaIgual) {
    m.raton.instalado(false);
    puntero(300, 200, 7);
    const std::uint16_t funciones[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 0x24};
    for (std::uint16_t f : funciones) {
        SCOPED_TRACE("function " + std::to_string(f));
        const Registros r{f, 0x1234, 0x5678, 0x9ABC};
        const auto antes = m.reloj.tiempo_us();
        const int sincronizadas = host.sincronizadas;
        EXPECT_EQ(ver_registros(llamar(r)), ver_registros(r));
        // The call still takes its time and is still a sync point.
        EXPECT_EQ(m.reloj.tiempo_us() - antes, plataforma::Reloj::ns_por_llamada / 1000);
        EXPECT_EQ(host.sincronizadas, sincronizadas + 1);
    }
}

TEST_F(Raton, ReinicioDiceLosBotonesDelAnfitrion) {
    for (int botones : {3, 2, 1}) {
        m.opciones.botones_raton = botones;
        const Registros r = llamar({0, 0, 0, 0});
        EXPECT_EQ(r.ax, 0xFFFF);
        EXPECT_EQ(r.bx, botones);
    }
    m.opciones.botones_raton = 0;  // a driver with no mouse behind it
    EXPECT_EQ(llamar({0, 0, 0, 0}).ax, 0);
}

TEST_F(Raton, ReinicioDejaElEstadoDeLaModalidad) {
    llamar({1, 0, 0, 0});
    llamar({1, 0, 0, 0});
    llamar({7, 0, 100, 200});
    llamar({8, 0, 100, 200});
    llamar({0, 0, 0, 0});
    EXPECT_EQ(m.raton.visibilidad(), -1);
    EXPECT_EQ(m.raton.rango_x().min, 0);
    EXPECT_EQ(m.raton.rango_x().max, 639);
    EXPECT_EQ(m.raton.rango_y().max, 479);
    // The position is the centre until the host's pointer moves (a move to
    // where it stands is none); then the pointer is absolute: the position
    // is the host's pointer, anywhere on the screen.
    auto leer = [&] {
        const Registros r = llamar({3, 0, 0, 0});
        return std::to_string(r.cx) + "," + std::to_string(r.dx);
    };
    EXPECT_EQ(leer(), "320,240");
    puntero(0, 0);
    EXPECT_EQ(leer(), "320,240");
    puntero(5, 470);
    EXPECT_EQ(leer(), "5,470");
    llamar({0, 0, 0, 0});
    EXPECT_EQ(leer(), "320,240");
    // In the text mode the screen is 640 x 400.
    m.grafico.poner_modo(-1);
    llamar({0, 0, 0, 0});
    EXPECT_EQ(m.raton.rango_y().max, 399);
    EXPECT_EQ(leer(), "320,200");
    puntero(700, 470);
    EXPECT_EQ(leer(), "639,399");
    // The driver of the old recordings left the position at the host's pointer.
    m.opciones.raton_nuevo = false;
    llamar({0, 0, 0, 0});
    EXPECT_EQ(leer(), "639,399");
}

TEST_F(Raton, VisibilidadNoPasaDeCero) {
    llamar({0, 0, 0, 0});
    llamar({1, 0, 0, 0});
    llamar({1, 0, 0, 0});
    EXPECT_EQ(m.raton.visibilidad(), 0);
    llamar({2, 0, 0, 0});
    llamar({2, 0, 0, 0});
    EXPECT_EQ(m.raton.visibilidad(), -2);
    llamar({1, 0, 0, 0});
    EXPECT_EQ(m.raton.visibilidad(), -1);
}

TEST_F(Raton, PosicionFijadaHastaQueElPunteroSeMueve) {
    llamar({0, 0, 0, 0});
    puntero(50, 60);
    llamar({3, 0, 0, 0});
    llamar({4, 0, 900, 0xFFFF});  // clamped to the screen: (639, 0)
    Registros r = llamar({3, 0, 0, 0});
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 0);
    r = llamar({3, 0, 0, 0});
    EXPECT_EQ(r.cx, 639);
    puntero(51, 60);
    r = llamar({3, 0, 0, 0});
    EXPECT_EQ(r.cx, 51);
    EXPECT_EQ(r.dx, 60);
}

// A relative mouse: the mouse's own motion, in mickeys, moves the driver's
// position as a DOS driver does (8 mickeys to 8 pixels across, 16 to 8 down
// after a reset, as function 15 sets them), the fractions carried, inside the
// range; from wherever the position is (the host's pointer, or function 4's).
TEST_F(Raton, ElMovimientoRelativoEnMickeys) {
    struct Paso {
        const char* que;
        Registros antes;  // a call before the motion (function 0: none)
        int mx, my;       // the motion, in mickeys
        int x, y;         // where function 3 finds the position then
    };
    const Paso pasos[] = {
        {"8 mickeys across are 8 pixels, 16 down are 8", {}, 8, 16, 108, 108},
        {"half a pixel down is kept ...", {}, 1, 1, 109, 108},
        {"... and makes a pixel with the next half", {}, 1, 1, 110, 109},
        {"half a pixel up: a pixel, and half of one kept", {}, -3, -1, 107, 108},
        {"held at the range's edge", {7, 0, 20, 112}, 100, 0, 112, 108},
        {"and back from it at once", {}, -4, 0, 108, 108},
        {"from where function 4 set it", {4, 0, 50, 60}, 4, 0, 54, 60},
        {"held at the screen's edge", {7, 0, 0, 639}, 0, 100000, 54, 479},
        {"function 15: 16 mickeys across are 8 pixels", {15, 0, 16, 16}, 16, -16, 62, 471},
    };
    llamar({0, 0, 0, 0});
    puntero(100, 100);
    llamar({3, 0, 0, 0});
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        if (p.antes.ax != 0) llamar(p.antes);
        m.eventos.poner(plataforma::Evento::desplazado(p.mx, p.my));
        const Registros r = llamar({3, 0, 0, 0});
        EXPECT_EQ(r.cx, p.x);
        EXPECT_EQ(r.dx, p.y);
    }
}

// A relative move goes on the tape as the absolute place it made: a replay
// needs no mouse mode, and the format is what it was.
TEST_F(Raton, LaCintaGuardaElMovimientoRelativoComoPosicion) {
    std::vector<std::uint8_t> bytes;
    plataforma::Cinta cinta(plataforma::grabacion::Escritor(
        {.version_programa = "prueba"}, [&](std::span<const std::uint8_t> b) {
            bytes.insert(bytes.end(), b.begin(), b.end());
            return true;
        }));
    m.cinta = &cinta;
    llamar({0, 0, 0, 0});
    puntero(100, 100);
    llamar({3, 0, 0, 0});
    // Two relative moves at one sync point: the second goes on from the first.
    m.eventos.poner(plataforma::Evento::desplazado(5, 1));
    m.eventos.poner(plataforma::Evento::desplazado(5, 17));
    const Registros r = llamar({3, 0, 0, 0});
    EXPECT_EQ(r.cx, 110);
    EXPECT_EQ(r.dx, 109);
    m.cinta = nullptr;
    cinta.terminar(0, m.reloj.tiempo_ns());
    std::string error;
    const auto g = plataforma::grabacion::leer(std::span<const std::uint8_t>(bytes), error);
    ASSERT_TRUE(g) << error;
    std::vector<std::pair<int, int>> lugares;
    for (const auto& reg : g->registros())
        if (reg.tipo == plataforma::grabacion::Tipo::puntero) lugares.emplace_back(reg.x, reg.y);
    const std::vector<std::pair<int, int>> esperados{{100, 100}, {110, 109}};
    EXPECT_EQ(lugares, esperados);
}

TEST_F(Raton, SueltasDeCadaBoton) {
    llamar({0, 0, 0, 0});
    auto paso = [&](int x, int y, unsigned b) {
        puntero(x, y, b);
        llamar({3, 0, 0, 0});
    };
    paso(10, 20, 1);
    paso(11, 21, 0);  // left released at (11, 21)
    paso(12, 22, 3);
    paso(13, 23, 2);  // left released at (13, 23)
    paso(14, 24, 2);
    Registros r = llamar({6, 0, 0, 0});
    EXPECT_EQ(r.ax, 2);  // the status now: right down
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 13);
    EXPECT_EQ(r.dx, 23);
    r = llamar({6, 0, 0, 0});
    EXPECT_EQ(r.bx, 0);  // counted since the last call
    EXPECT_EQ(r.cx, 13);
    // The release is seen by the call that finds the button up.
    puntero(30, 40, 0);
    r = llamar({6, 1, 0, 0});
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 30);
    EXPECT_EQ(r.dx, 40);
}

TEST_F(Raton, DosBotonesNoTienenCentro) {
    m.opciones.botones_raton = 2;
    llamar({0, 0, 0, 0});
    puntero(1, 1, 7);
    llamar({3, 0, 0, 0});  // it reports the move; the presses that came with it count after it
    EXPECT_EQ(llamar({3, 0, 0, 0}).bx, 3);
}

TEST_F(Raton, OtrasFuncionesNoTocanLosRegistros) {
    llamar({0, 0, 0, 0});
    puntero(1, 2, 1);
    for (std::uint16_t f : {5, 9, 10, 11, 0x24, 0xFFFF}) {
        const Registros r{f, 0x1111, 0x2222, 0x3333};
        EXPECT_EQ(ver_registros(llamar(r)), ver_registros(r)) << "function " << f;
    }
}

// A click quicker than the reads: the driver sees the press and the release
// as they come, and function 3 reports a click that no read saw down.
TEST_F(Raton, ClicesRapidosEntreDosLecturas) {
    struct Caso {
        const char* nombre;
        // d: left down, u: left up, r / R: a function 3 read that finds the
        // left button up / down, +: 5 ms of machine time.
        const char* pasos;
    };
    const Caso casos[] = {
        {"pressed and released between two reads: the next read has it", "r du R"},
        {"the reads of the next ms have it too (position, then buttons)", "r du R R"},
        {"10 ms after the release it is gone", "r du R + R + r r"},
        {"a press a read saw is an ordinary click", "r d R u r"},
        {"held across reads, then released", "d R R + R u r"},
        {"two quick clicks", "du R + + r du R"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        llamar({0, 0, 0, 0});
        int n = 0;
        for (const char* p = c.pasos; *p; ++p) {
            switch (*p) {
                case 'd':
                case 'u':
                    m.eventos.poner(plataforma::Evento::pulsado(0, *p == 'd'));
                    break;
                case '+':
                    host.t_us = m.reloj.tiempo_us() + 5'000;
                    m.reloj.reanudar();
                    break;
                case 'r':
                case 'R':
                    ++n;
                    EXPECT_EQ(llamar({3, 0, 0, 0}).bx & 1, *p == 'R' ? 1 : 0) << "read " << n;
                    break;
                default:
                    break;
            }
        }
        host.t_us = m.reloj.tiempo_us() + 100'000;  // the next case starts afresh
        m.reloj.reanudar();
    }
}

// Every release is counted, the quick ones too, where the pointer was.
TEST_F(Raton, LasSueltasCuentanLosClicesRapidos) {
    llamar({0, 0, 0, 0});
    puntero(100, 50);
    llamar({3, 0, 0, 0});
    m.eventos.poner(plataforma::Evento::pulsado(0, true));
    m.eventos.poner(plataforma::Evento::pulsado(0, false));
    m.eventos.poner(plataforma::Evento::movido(200, 60));
    m.eventos.poner(plataforma::Evento::pulsado(0, true));
    m.eventos.poner(plataforma::Evento::pulsado(0, false));
    const Registros r = llamar({6, 0, 0, 0});
    EXPECT_EQ(r.ax, 0);  // the status now: up
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 200);
    EXPECT_EQ(r.dx, 60);
}

// A press that comes with a move waits for the read that reports the move,
// wherever the pair falls among a program's two reads of a pass (the
// position, then the buttons): no read shows the press with the old place.
TEST_F(Raton, LaPulsacionQueLlegaConUnMovimientoEsperaALaLectura) {
    struct Caso {
        const char* nombre;
        // m: the pointer moves 100 pixels right (from 100), d / u: left down /
        // up, p / i: a function 3 read (the pass's position / buttons), 6:
        // function 6 for the left button, +: 5 ms of machine time.
        const char* pasos;
        // What each read reports: its x, with * when it has the left button;
        // function 6 as 6:<releases>@<x>.
        const char* lecturas;
        bool nuevo = true;  // the driver of this version
    };
    const Caso casos[] = {
        {"move and press taken before the position read", "md p i", "200 200*"},
        {"... between the position and the button read", "p md i p i", "100 200 200* 200*"},
        {"a quick click with a move, between the reads", "p mdu i p i + + p i",
         "100 200 200* 200* 200 200"},
        {"... before the position read", "mdu p i + + p", "200 200* 200"},
        {"... its time runs from the read that first reports it", "p mdu i + + + p i + + p",
         "100 200 200* 200* 200"},
        {"a press with no move is seen at once", "p d i u p", "100 100* 100"},
        {"two moves, then the press", "p m m d i p i", "100 300 300* 300*"},
        {"released before the press was seen", "p md i u p i + + p i", "100 200 200* 200* 200 200"},
        {"held across reads, then released", "p md i p i u p i", "100 200 200* 200* 200 200"},
        {"function 6 counts a held back click, where it was", "p mdu 6 p i",
         "100 6:1@200 200* 200*"},
        {"... and the next one", "p mdu i mdu 6 6", "100 200 6:2@300 6:0@300"},
        {"the old driver: the press with the old place", "p md i p i", "100 200* 200* 200*", false},
        {"... a quick click too", "p mdu i p i", "100 200* 200* 200*", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        m.opciones.raton_nuevo = c.nuevo;
        llamar({0, 0, 0, 0});
        int x = 100;
        // (By way of another place: after the reset a move to where the
        // pointer stands would leave the position at the centre.)
        m.eventos.poner(plataforma::Evento::movido(0, 0));
        m.eventos.poner(plataforma::Evento::movido(x, 50));
        llamar({3, 0, 0, 0});
        std::string visto;
        auto anotar = [&](const std::string& s) { visto += (visto.empty() ? "" : " ") + s; };
        for (const char* p = c.pasos; *p; ++p) {
            switch (*p) {
                case 'm':
                    x += 100;
                    m.eventos.poner(plataforma::Evento::movido(x, 50));
                    break;
                case 'd':
                case 'u':
                    m.eventos.poner(plataforma::Evento::pulsado(0, *p == 'd'));
                    break;
                case '+':
                    host.t_us = m.reloj.tiempo_us() + 5'000;
                    m.reloj.reanudar();
                    break;
                case 'p':
                case 'i': {
                    const Registros r = llamar({3, 0, 0, 0});
                    anotar(std::to_string(r.cx) + (r.bx & 1 ? "*" : ""));
                    break;
                }
                case '6': {
                    const Registros r = llamar({6, 0, 0, 0});
                    anotar("6:" + std::to_string(r.bx) + "@" + std::to_string(r.cx));
                    break;
                }
                default:
                    break;
            }
        }
        EXPECT_EQ(visto, c.lecturas) << c.pasos;
        // The next case starts afresh: the button up, the clicks old.
        m.eventos.poner(plataforma::Evento::pulsado(0, false));
        llamar({3, 0, 0, 0});
        host.t_us = m.reloj.tiempo_us() + 100'000;
        m.reloj.reanudar();
        llamar({3, 0, 0, 0});
    }
}

// ---- the reset's message, on the bench ---------------------------------------

std::int16_t leida_x, leida_y, leida_izq;

int instala_y_lee() {
    quimpo::_setvideomode(18);
    quimpo::instala();
    quimpo::pos(&leida_x, &leida_y);
    leida_izq = quimpo::izq();
    quimpo::getch();
    return 0;
}

// The top text row of a fresh mode 18 screen with `texto` written by the console.
plataforma::ImagenRgb con_texto(const std::string& texto) {
    banco::Banco h;
    plataforma::Maquina m(h);
    m.grafico.poner_modo(18);
    m.consola.escribir(texto);
    return plataforma::imagen_de(m.video);
}

::testing::AssertionResult fila_uno_dice(const plataforma::ImagenRgb& p, const std::string& texto) {
    const auto ref = con_texto(texto);
    if (p.ancho != ref.ancho || p.alto != ref.alto)
        return ::testing::AssertionFailure() << "not a mode 18 screen";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < p.ancho; ++x)
            if (p.en(x, y) != ref.en(x, y))
                return ::testing::AssertionFailure()
                       << "row 1 differs from \"" << texto << "\" at x " << x << ", reading \""
                       << banco::texto_en(p, 1, 1, 40) << "\"";
    // Once the character generator is the real one, the text reads back too.
    if (plataforma::glifo_vga('R') != plataforma::glifo_vga('O')) {
        const std::string leido = banco::texto_en(p, 1, 1, int(texto.size()) + 1);
        if (leido != texto + " ")
            return ::testing::AssertionFailure() << "reads \"" << leido << "\"";
    }
    return ::testing::AssertionSuccess();
}

TEST(InstalaEnElBanco, SinDriver) {
    banco::Opciones o;
    o.maquina.raton = false;
    o.raton = [](const plataforma::Maquina&) { return banco::EstadoPuntero{300, 200, 1}; };
    leida_x = leida_y = leida_izq = -1;
    banco::Guion g;
    g.tecla(' ');
    auto r = banco::ejecutar(instala_y_lee, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_EQ(r.capturas.size(), 1u);
    EXPECT_TRUE(fila_uno_dice(r.capturas[0], " RATON NO INSTALADO"));
    EXPECT_EQ(leida_x, 0);
    EXPECT_EQ(leida_y, 0);
    EXPECT_EQ(leida_izq, 0);
}

TEST(InstalaEnElBanco, DosBotones) {
    banco::Opciones o;
    o.botones = 2;
    o.raton = [](const plataforma::Maquina&) { return banco::EstadoPuntero{300, 200, 1}; };
    banco::Guion g;
    g.tecla(' ');
    auto r = banco::ejecutar(instala_y_lee, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_EQ(r.capturas.size(), 1u);
    EXPECT_TRUE(fila_uno_dice(r.capturas[0], " RATON DE 2 BOTONES INSTALADO"));
    // The hand has not moved since the reset: the position is the centre.
    EXPECT_EQ(leida_x, 320);
    EXPECT_EQ(leida_y, 240);
    EXPECT_EQ(leida_izq, 1);
}

// A run recorded with the driver before its last rules (the header's flag
// unset) replays with that driver: the reset left the position at the hand,
// and the screen shows it there. With this driver's flag, at the centre.
int instala_y_marca() {
    quimpo::_setvideomode(18);
    quimpo::instala();
    quimpo::pos(&leida_x, &leida_y);
    quimpo::_setcolor(15);
    quimpo::_rectangle(3, leida_x, leida_y, leida_x + 9, leida_y + 9);
    quimpo::getch();
    return 0;
}

TEST(InstalaEnElBanco, UnaGrabacionSeReproduceConElDriverConElQueSeHizo) {
    for (bool nuevo : {true, false}) {
        SCOPED_TRACE(nuevo ? "this driver" : "the driver before");
        const auto carpeta = banco::carpeta_temporal(nuevo ? "nuevo" : "antiguo");
        std::string error;
        auto escritor = plataforma::grabacion::Escritor::a_archivo(
            carpeta / "r.qgr", {.version_programa = "prueba", .raton_nuevo = nuevo}, error);
        ASSERT_TRUE(escritor) << error;
        plataforma::Cinta cinta(std::move(*escritor));
        banco::Opciones o;
        o.maquina.carpeta = carpeta;
        o.maquina.raton_nuevo = nuevo;
        o.raton = [](const plataforma::Maquina&) { return banco::EstadoPuntero{300, 200, 0}; };
        o.cinta = &cinta;
        banco::Guion g;
        g.tecla(' ');
        ASSERT_TRUE(banco::ejecutar(instala_y_marca, g, o).bien());
        EXPECT_EQ(leida_x, nuevo ? 320 : 300);
        leida_x = -1;
        std::FILE* salida = std::tmpfile();
        std::FILE* errores = std::tmpfile();
        EXPECT_EQ(plataforma::reproducir_sin_ventana(carpeta / "r.qgr", {carpeta},
                                                     plataforma::con_programa(instala_y_marca),
                                                     salida, errores),
                  0);
        std::rewind(errores);
        char linea[256] = "";
        EXPECT_EQ(std::fgets(linea, sizeof linea, errores), nullptr) << linea;
        std::fclose(salida);
        std::fclose(errores);
        EXPECT_EQ(leida_x, nuevo ? 320 : 300);
    }
}

// A scripted quick click at a machine time, on a program that reads the
// position and then the buttons, a pass at a time, as a match does.
std::int16_t clic_x, clic_y;
std::int32_t clic_ms;

int espera_un_clic() {
    quimpo::_setvideomode(18);
    quimpo::instala();
    for (int pasada = 0; pasada < 1000; ++pasada) {
        quimpo::pos(&clic_x, &clic_y);
        plataforma::maquina().reloj.gastar_dibujo(16'000);  // about 8 ms of drawing
        if (quimpo::izq()) {
            clic_ms = quimpo::clock();
            quimpo::pos(&clic_x, &clic_y);  // where the click was
            return 0;
        }
    }
    return 1;
}

// The program uses the mouse from the driver's reset, and from any call after
// it, until it waits for a key: so the frames tell the host.
std::vector<bool> en_uso_en;

int usa_y_espera() {
    auto& m = plataforma::maquina();
    std::int16_t x = 0, y = 0;
    quimpo::_setvideomode(18);
    en_uso_en.push_back(m.raton.en_uso());
    quimpo::pos(&x, &y);
    en_uso_en.push_back(m.raton.en_uso());  // no reset yet
    quimpo::instala();
    en_uso_en.push_back(m.raton.en_uso());
    for (int i = 0; i < 20; ++i) {
        quimpo::pos(&x, &y);
        m.reloj.gastar_dibujo(40'000);  // a match's passes, some frames' worth
    }
    quimpo::getch();
    en_uso_en.push_back(m.raton.en_uso());
    quimpo::pos(&x, &y);
    en_uso_en.push_back(m.raton.en_uso());
    return 0;
}

TEST(InstalaEnElBanco, ElRatonEnUsoDelReinicioALaEsperaDeUnaTecla) {
    en_uso_en.clear();
    banco::Guion g;
    g.tecla(U'a');
    banco::Opciones o;
    std::vector<bool> cuadros;  // each frame's flag
    bool iguales = true;        // ... always the driver's
    o.al_presentar = [&](const plataforma::Cuadro& c) {
        cuadros.push_back(c.puntero.en_uso);
        iguales = iguales && c.puntero.en_uso == plataforma::maquina().raton.en_uso();
    };
    auto r = banco::ejecutar(usa_y_espera, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(en_uso_en, (std::vector<bool>{false, false, true, false, true}));
    EXPECT_TRUE(iguales);
    // In use in the passes, free at the wait: the host is told both.
    const auto en_uso = std::find(cuadros.begin(), cuadros.end(), true);
    ASSERT_NE(en_uso, cuadros.end());
    EXPECT_NE(std::find(en_uso, cuadros.end(), false), cuadros.end());
}

TEST(InstalaEnElBanco, UnClicRapidoDelGuion) {
    banco::Guion g;
    g.clic(500, 321, 123);
    auto r = banco::ejecutar(espera_un_clic, g);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(clic_x, 321);
    EXPECT_EQ(clic_y, 123);
    EXPECT_GE(clic_ms, 500);
    EXPECT_LT(clic_ms, 520);
}

}  // namespace
