// The machine's pace and its clock, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "pruebas/paso_de_juego.hpp"
#include "quimpo/dispositivos/puertos.hpp"

namespace {

using plataforma::Cadencia;
using plataforma::Reloj;

using prueba::paso_de_juego;

struct Ritmo {
    double pasadas_por_segundo;
    std::int64_t max_adelanto_us, max_atraso_us;
};

// Runs `pasadas` frame steps and watches machine time against the host's.
Ritmo medir(banco::Banco& h, plataforma::Maquina& m, int pasadas) {
    const std::int64_t t0 = h.t_us;
    Ritmo r{0, 0, 0};
    for (int i = 0; i < pasadas; ++i) {
        paso_de_juego(m);
        const std::int64_t d = m.reloj.tiempo_us() - h.t_us;
        r.max_adelanto_us = std::max(r.max_adelanto_us, d);
        r.max_atraso_us = std::max(r.max_atraso_us, -d);
    }
    // Up to where the machine has come, as the host will see it.
    const std::int64_t fin = std::max(h.t_us, m.reloj.tiempo_us());
    r.pasadas_por_segundo = pasadas * 1e6 / double(fin - t0);
    return r;
}

// Each frame says, row by row, from which column to which the pixels changed
// since the frame before: the window sends only those.
TEST(Cadencia, CadaCuadroLlevaLasColumnasCambiadas) {
    struct Caso {
        std::vector<int> columnas;  // pixels changed on row 7
        int x0, x1;
    };
    const std::vector<Caso> casos = {
        {{0}, 0, 1},        {{7}, 7, 8},        {{8}, 8, 9},        {{9, 15}, 9, 16},
        {{16, 17}, 16, 18}, {{300}, 300, 301},  {{631}, 631, 632},  {{632}, 632, 633},
        {{639}, 639, 640},  {{3, 636}, 3, 637}, {{0, 639}, 0, 640}, {{100, 107, 108}, 100, 109},
    };
    for (const Caso& c : casos) {
        plataforma::Video v;
        v.poner_modo(plataforma::Video::modo_vga);
        Cadencia k;
        const plataforma::Cuadro::Cursor cursor{};
        const plataforma::Cuadro::Puntero puntero{};
        k.tomar(v, cursor, puntero, 0, true);
        k.entregar(0);
        for (int x : c.columnas) v.poner_pixel(x, 7, 12);
        v.poner_pixel(200, 9, 3);  // another row, elsewhere
        k.tomar(v, cursor, puntero, Cadencia::intervalo_ns, true);
        const plataforma::Cuadro& q = k.entregar(Cadencia::intervalo_ns);
        ASSERT_FALSE(q.todo);
        EXPECT_EQ(q.cambios[7].x0, c.x0) << "first changed column " << c.columnas.front();
        EXPECT_EQ(q.cambios[7].x1, c.x1) << "last changed column " << c.columnas.back();
        EXPECT_EQ(q.cambios[9].x0, 200);
        EXPECT_EQ(q.cambios[9].x1, 201);
        EXPECT_EQ(q.cambios[8].x0, q.cambios[8].x1) << "an untouched row";
        EXPECT_EQ(q.pixeles[7 * plataforma::Video::ancho + c.columnas.back()], 12);
    }
}

// The cursor and the arrow are drawn into the frame, never into the screen:
// each frame shows them where they are now, marks the rows they left and
// reached as changed, and keeps the screen's own pixels under them (what a
// screenshot takes).
TEST(Cadencia, ElCursorYLaFlechaVanEnElCuadro) {
    using plataforma::Cuadro;
    using plataforma::Video;
    Video v;
    v.poner_modo(-1);  // the text mode: 400 rows
    for (int y = 0; y < v.alto(); ++y)
        for (int x = 0; x < Video::ancho; ++x) v.poner_pixel(x, y, std::uint8_t((x + y) % 5 + 1));
    const auto pantalla = std::vector<std::uint8_t>(v.pixeles().begin(), v.pixeles().end());
    struct Caso {
        Cuadro::Cursor cursor;
        Cuadro::Puntero puntero;
    };
    const Caso casos[] = {
        {{true, true, 3, 10}, {true, 100, 50}},    // both, apart
        {{true, false, 3, 10}, {true, 200, 60}},   // the cursor dark; the arrow moved
        {{true, true, 0, 0}, {true, 2, 10}},       // the arrow over the cursor
        {{true, true, 24, 79}, {true, 635, 390}},  // the last cell; the arrow cut at the edges
        {{false, false, 0, 0}, {false, 0, 0}},     // neither
    };
    Cadencia k;
    std::int64_t t = 0;
    Cuadro::Cursor cursor_antes;
    Cuadro::Puntero puntero_antes;
    for (const Caso& c : casos) {
        SCOPED_TRACE("cursor at " + std::to_string(c.cursor.fila) + "," +
                     std::to_string(c.cursor.columna) + ", arrow at " +
                     std::to_string(c.puntero.x) + "," + std::to_string(c.puntero.y));
        k.tomar(v, c.cursor, c.puntero, t, true);
        const Cuadro& q = k.entregar(t);
        t += Cadencia::intervalo_ns;
        // What each pixel must be: the cursor's scan lines in the console's
        // colour, the arrow's outline black and its inside white over them.
        std::vector<std::uint8_t> esperado = pantalla;
        const Cuadro uno = plataforma::cuadro_de(v, c.cursor, c.puntero);
        EXPECT_EQ(q.pixeles, uno.pixeles) << "a frame of the cadence is a frame of the screen now";
        if (c.cursor.visible && c.cursor.encendido)
            for (int y = 13; y < 15; ++y)
                for (int x = 0; x < 8; ++x)
                    esperado[std::size_t((c.cursor.fila * 16 + y) * Video::ancho +
                                         c.cursor.columna * 8 + x)] = 7;
        if (c.puntero.visible) {
            const int x = c.puntero.x, y = c.puntero.y;
            auto en = [&](int dx, int dy) -> std::uint8_t& {
                return esperado[std::size_t((y + dy) * Video::ancho + x + dx)];
            };
            en(0, 0) = Cuadro::negro;  // the hot spot
            en(1, 2) = Cuadro::blanco;
            if (x + 10 < Video::ancho) en(10, 10) = Cuadro::negro;
            if (y + 16 < v.alto()) en(6, 16) = Cuadro::negro;
        }
        auto bajo_la_flecha = [&](std::size_t i) {
            const int x = int(i) % Video::ancho - c.puntero.x,
                      y = int(i) / Video::ancho - c.puntero.y;
            return c.puntero.visible && x >= 0 && x < 11 && y >= 0 && y < 17;
        };
        for (std::size_t i = 0; i < esperado.size(); ++i)
            if (esperado[i] != pantalla[i] && (esperado[i] != 7 || !bajo_la_flecha(i))) {
                ASSERT_EQ(q.pixeles[i], esperado[i]) << "pixel " << i;
            }
        EXPECT_EQ(q.pantalla(), pantalla) << "the screen alone, under the cursor and the arrow";
        EXPECT_TRUE(std::equal(pantalla.begin(), pantalla.end(), v.pixeles().begin()))
            << "video memory untouched";
        // The rows the overlays left are painted again, with the screen.
        if (!q.todo && puntero_antes.visible && !(puntero_antes == c.puntero)) {
            EXPECT_LT(q.cambios[std::size_t(puntero_antes.y)].x0,
                      q.cambios[std::size_t(puntero_antes.y)].x1);
        }
        if (!q.todo && cursor_antes.encendido && !(cursor_antes == c.cursor)) {
            const std::size_t y = std::size_t(cursor_antes.fila * 16 + 13);
            EXPECT_LE(q.cambios[y].x0, cursor_antes.columna * 8);
            EXPECT_GE(q.cambios[y].x1, cursor_antes.columna * 8 + 8);
        }
        cursor_antes = c.cursor;
        puntero_antes = c.puntero;
    }
}

TEST(Ritmo, PasadasPorSegundoSegunLaVelocidad) {
    for (auto [velocidad, esperado] : {std::pair{100, 120.0}, {50, 60.0}, {200, 240.0}}) {
        SCOPED_TRACE("speed " + std::to_string(velocidad));
        banco::Banco h;
        plataforma::Opciones o;
        o.velocidad = velocidad;
        plataforma::Maquina m(h, o);
        // A whole sweep and more: two minutes of play.
        const auto r = medir(h, m, int(esperado * 120));
        EXPECT_NEAR(r.pasadas_por_segundo, esperado, esperado * 0.005);
        // A frame's work is done in one go just before its refresh: the
        // machine is up to a frame behind the host then, and never more than
        // the frame's head start ahead.
        EXPECT_LE(r.max_adelanto_us, Reloj::antelacion_us);
        EXPECT_LE(r.max_atraso_us, Cadencia::intervalo_ns / 1000);
    }
}

// The frames of a match at 60 Hz: one at each refresh, evenly spaced, each
// the screen as the last pass before the refresh left it. Every pass marks a
// pixel of the top row, so a frame tells how many passes it shows.
TEST(Ritmo, UnCuadroEnCadaRefrescoConLasPasadasQueCaben) {
    for (auto [velocidad, pasadas] : {std::pair{100, 2}, {50, 1}, {200, 4}, {150, 3}}) {
        SCOPED_TRACE("speed " + std::to_string(velocidad));
        banco::Banco h;
        std::vector<int> vistas;
        h.opciones().al_presentar = [&](const plataforma::Cuadro& c) {
            vistas.push_back(int(std::count(c.pixeles.begin(), c.pixeles.begin() + 640, 15)));
        };
        plataforma::Opciones o;
        o.velocidad = velocidad;
        plataforma::Maquina m(h, o);
        m.grafico.poner_modo(18);
        for (int i = 0; i < 60 * pasadas; ++i) {
            m.video.poner_pixel(i % 640, 0, 15);
            paso_de_juego(m);
        }
        ASSERT_GE(h.cuadros_us.size(), 55u);
        for (std::size_t k = 2; k < h.cuadros_us.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const std::int64_t d = h.cuadros_us[k] - h.cuadros_us[k - 1];
            EXPECT_TRUE(d == 16'666 || d == 16'667) << d << " us after the one before";
            EXPECT_EQ(vistas[k] - vistas[k - 1], pasadas);
        }
    }
}

// A frame's work is done in one go, just before its refresh: the host sleeps
// once a refresh, and wakes with the frame's input, at every speed.
TEST(Ritmo, UnSuenoPorRefresco) {
    for (int velocidad : {100, 50, 200}) {
        SCOPED_TRACE("speed " + std::to_string(velocidad));
        banco::Banco h;
        plataforma::Opciones o;
        o.velocidad = velocidad;
        plataforma::Maquina m(h, o);
        m.grafico.poner_modo(18);
        for (int i = 0; i < 240 * velocidad / 100; ++i) {
            m.video.poner_pixel(i % 640, 0, 15);
            paso_de_juego(m);
        }
        ASSERT_GE(h.cuadros_us.size(), 115u);
        EXPECT_LE(h.dormidas, int(h.cuadros_us.size()) + 2);
    }
}

// A wait for a key anywhere in a refresh's interval: the screen as the
// program left it is shown before the key comes, whatever came before.
TEST(Ritmo, LaPantallaDeUnaEsperaSeMuestraAntesDeLaTecla) {
    for (int pasadas = 1; pasadas <= 40; ++pasadas) {
        SCOPED_TRACE(std::to_string(pasadas) + " steps");
        banco::Guion g;
        g.en(60'000, plataforma::Evento::de_caracter('x'));
        banco::Opciones o;
        banco::Resultado r;
        int vistas = -1;
        o.al_presentar = [&](const plataforma::Cuadro& c) {
            vistas = int(std::count(c.pixeles.begin(), c.pixeles.begin() + 640, 15));
        };
        banco::Banco h(g, o, r);
        plataforma::Maquina m(h);
        h.vigilar(m);
        m.grafico.poner_modo(18);
        // Steps of about a millisecond, a mouse call each.
        for (int i = 0; i < pasadas; ++i) {
            m.video.poner_pixel(i % 640, 0, 15);
            m.reloj.gastar_dibujo(2000);
            plataforma::Registros reg{3, 0, 0, 0};
            m.int33(reg);
        }
        EXPECT_EQ(m.consola.getch(), 'x');
        EXPECT_EQ(vistas, pasadas);
        EXPECT_EQ(h.ahora_us(), 60'000'000);
    }
}

TEST(Ritmo, SinLimiteNoPasaElTiempo) {
    banco::Banco h;
    plataforma::Opciones o;
    o.velocidad = 0;
    plataforma::Maquina m(h, o);
    for (int i = 0; i < 10'000; ++i) paso_de_juego(m);
    EXPECT_EQ(h.t_us, 0);
    EXPECT_EQ(m.reloj.tiempo_us(), 0);
    EXPECT_EQ(h.dormidas, 0);
}

TEST(Ritmo, ElAnfitrionLentoNoCambiaElPaso) {
    // A host whose every sleep overshoots by 1.5 ms and whose sync points
    // take 2 ms (drawing, presenting) still sees 120 passes a second.
    banco::Banco h;
    h.exceso_dormir_us = 1'500;
    h.coste_sincronizar_us = 2'000;
    plataforma::Maquina m(h);
    const auto r = medir(h, m, 120 * 60);
    EXPECT_NEAR(r.pasadas_por_segundo, 120, 120 * 0.02);
    EXPECT_LE(r.max_atraso_us, Reloj::atraso_max_us);
}

TEST(Ritmo, ElAnfitrionDemasiadoLentoNoRecuperaDeGolpe) {
    // Each sync point takes 9 ms: a pass costs the host 18 ms, more than the
    // 8.3 ms the machine spends on it. The machine follows the host's time
    // and never falls more than a few ms behind it.
    banco::Banco h;
    h.coste_sincronizar_us = 9'000;
    plataforma::Maquina m(h);
    const auto r = medir(h, m, 600);
    EXPECT_NEAR(r.pasadas_por_segundo, 1e6 / 18'000, 1);
    EXPECT_LE(r.max_atraso_us, Reloj::atraso_max_us + 9'000);
    // Once the host is quick again, the pace is the normal one at once.
    h.coste_sincronizar_us = 0;
    const auto luego = medir(h, m, 120);
    EXPECT_NEAR(luego.pasadas_por_segundo, 120, 120 * 0.02);
}

TEST(Ritmo, TrasEsperarUnaTeclaSigueAlPasoNormal) {
    banco::Banco h;
    plataforma::Maquina m(h);
    medir(h, m, 60);
    h.t_us += 5'000'000;  // the player takes five seconds over a key
    m.reloj.reanudar();
    EXPECT_EQ(m.reloj.tiempo_us(), h.t_us);
    const auto r = medir(h, m, 240);
    EXPECT_NEAR(r.pasadas_por_segundo, 120, 120 * 0.01);
    EXPECT_LE(r.max_atraso_us, Cadencia::intervalo_ns / 1000);
}

TEST(Ritmo, LaPrimeraCargaTrasUnHuecoRetomaLaHora) {
    // No reanudar(): the host simply was away for two seconds.
    banco::Banco h;
    plataforma::Maquina m(h);
    medir(h, m, 10);
    h.t_us += 2'000'000;
    m.reloj.gastar_llamada();
    EXPECT_GE(m.reloj.tiempo_us(), h.t_us - Reloj::atraso_max_us);
    EXPECT_LE(m.reloj.tiempo_us(), h.t_us + Reloj::antelacion_us);
}

// ---- clock() -------------------------------------------------------------------

TEST(Reloj, EmpiezaAlConstruirLaMaquina) {
    banco::Banco h;
    h.t_us = 123'456'789;
    plataforma::Maquina m(h);
    EXPECT_EQ(m.reloj.clock(), 0);
    h.t_us += 1'999;
    m.reloj.reanudar();
    EXPECT_EQ(m.reloj.clock(), 1);
    h.t_us += 3'600'000'000;  // an hour
    m.reloj.reanudar();
    EXPECT_EQ(m.reloj.clock(), 3'600'001);
}

TEST(Reloj, LeerloVeLaHoraDeLaMaquina) {
    // The machine has run ahead of the host (its work past the refresh, not
    // yet slept for): the clock sees that work done, and the host catches up
    // first.
    banco::Banco h;
    plataforma::Maquina m(h);
    for (int i = 0; i < 100 && m.reloj.tiempo_us() <= h.t_us; ++i) m.reloj.gastar_dibujo(1000);
    ASSERT_GT(m.reloj.tiempo_us(), h.t_us);
    const std::int32_t c = m.reloj.clock();
    EXPECT_EQ(h.t_us, m.reloj.tiempo_us());
    EXPECT_EQ(c, m.reloj.tiempo_us() / 1000);
}

TEST(Reloj, UnaEsperaActivaCedeElProcesador) {
    banco::Banco h;
    plataforma::Maquina m(h);
    std::int32_t antes = m.reloj.clock();
    int lecturas = 0;
    while (m.reloj.clock() < 1000) ++lecturas;
    EXPECT_EQ(h.t_us, 1'000'000);
    // Two reads a tick, one yield a tick, and the host's window kept alive.
    EXPECT_LE(lecturas, 2 * 1000 + 1);
    EXPECT_LE(h.dormidas, 1000);
    EXPECT_GE(h.sincronizadas, 1000);
    EXPECT_EQ(antes, 0);
}

// The 32-bit count wraps after 2^31 ms; a busy wait keeps sleeping a tick
// at a time all the same, before the wrap, across it and past it.
TEST(Reloj, UnaEsperaActivaTrasElGiroDelContador) {
    constexpr std::int64_t ms31 = std::int64_t{1} << 31;
    for (std::int64_t desde_ms : {ms31 - 5, ms31 + 3'600'000, 2 * ms31 + 1'000}) {
        SCOPED_TRACE("from " + std::to_string(desde_ms) + " ms");
        banco::Banco h;
        h.t_us = 500;
        plataforma::Maquina m(h);
        h.t_us += desde_ms * 1000;
        m.reloj.reanudar();
        std::int32_t ultima = m.reloj.clock();
        EXPECT_EQ(ultima, static_cast<std::int32_t>(desde_ms));
        const std::int64_t antes = h.t_us;
        const int dormidas = h.dormidas;
        // Ten ticks, read as a busy wait does; a wait that no longer sleeps
        // would stand still on the virtual clock, hence the bound.
        int ticks = 0;
        for (int lecturas = 0; ticks < 10 && lecturas < 100'000; ++lecturas) {
            const std::int32_t c = m.reloj.clock();
            if (c != ultima) {
                EXPECT_EQ(c, static_cast<std::int32_t>(static_cast<std::uint32_t>(ultima) + 1u));
                ++ticks;
            }
            ultima = c;
        }
        EXPECT_EQ(ticks, 10);
        EXPECT_EQ(h.t_us - antes, 10'000);
        EXPECT_LE(h.dormidas - dormidas, 10);
    }
}

// A whole program's tune on the bench lasts what its notes say, and the pace
// around it stays the same. (The tune sounds at the host's time: it starts
// up to a frame after the work before it, which was done ahead of its
// refresh.)
int tono_y_pasos() {
    auto& m = plataforma::maquina();
    for (int i = 0; i < 120; ++i) paso_de_juego(m);
    quimpo::outp(0x43, 0xB6);
    quimpo::outp(0x42, 0xA9);
    quimpo::outp(0x42, 0x04);
    quimpo::outp(0x61, 3);
    const std::int32_t fin = quimpo::clock() + 4800;
    while (quimpo::clock() < fin) {
    }
    quimpo::outp(0x61, 0);
    for (int i = 0; i < 120; ++i) paso_de_juego(m);
    return 0;
}

TEST(Reloj, UnaMelodiaEnElBanco) {
    auto r = banco::ejecutar(tono_y_pasos, {});
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_EQ(r.tonos.size(), 1u);
    EXPECT_GE(r.tonos[0].inicio_ms, 1000);
    EXPECT_LE(r.tonos[0].inicio_ms, 1000 + 17);
    EXPECT_EQ(r.tonos[0].largo_ms, 4800);
    EXPECT_NEAR(double(r.tiempo_ms), 1000 + 4800 + 1000 + 17, 20);
}

// ---- QUIMPO_VELOCIDAD --------------------------------------------------------------

TEST(Velocidad, TextosDelEntorno) {
    const std::pair<const char*, std::optional<int>> casos[] = {
        {"100", 100},  {"0", 0},   {"10000", 10000}, {" 50 ", 50}, {"007", 7},          {"1", 1},
        {"10001", {}}, {"-1", {}}, {"+5", {}},       {"abc", {}},  {"1.5", {}},         {"50%", {}},
        {"", {}},      {"  ", {}}, {"0x10", {}},     {"5 0", {}},  {"99999999999", {}},
    };
    for (auto [texto, esperado] : casos)
        EXPECT_EQ(plataforma::velocidad_de(texto), esperado) << '"' << texto << '"';
}

TEST(Velocidad, DelEntornoConAviso) {
    const struct {
        const char* valor;  // nullptr: unset
        int velocidad;
        bool aviso;
    } casos[] = {
        {nullptr, 100, false}, {"", 100, false},      {"250", 250, false},
        {"0", 0, false},       {"rapido", 100, true}, {"20000", 100, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor ? c.valor : "(unset)");
        if (c.valor)
            setenv("QUIMPO_VELOCIDAD", c.valor, 1);
        else
            unsetenv("QUIMPO_VELOCIDAD");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(plataforma::velocidad_del_entorno(), c.velocidad);
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.aviso) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("QUIMPO_VELOCIDAD"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    unsetenv("QUIMPO_VELOCIDAD");
}

}  // namespace
