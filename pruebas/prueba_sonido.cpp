// The speaker: timer channel 2 and port 61h, and the game's beep and delay.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/puertos.hpp"
#include "quimpo/dispositivos/sonido.hpp"

namespace {

using Acceso = plataforma::AccesoPuerto;

std::string ver(const std::vector<Acceso>& v) {
    std::string s;
    char t[32];
    for (const auto& a : v) {
        std::snprintf(t, sizeof t, "%s %02Xh %02Xh; ", a.salida ? "out" : "in", a.puerto, a.valor);
        s += t;
    }
    return s;
}

// ---- beep on the bench ----------------------------------------------------------

struct Nota {
    std::uint16_t letra;
    std::int16_t duracion;
    std::uint8_t antes;  // what port 61h holds before the call
    int hz;              // the note's pitch
    std::int64_t ms;     // how long it sounds
};

// Each row plays after the one before, with port 61h set to the row's bits first.
const std::vector<Nota> notas = {
    {'3', 50, 0x00, 330, 150},   // digits force 150 ms
    {'1', 400, 0x00, 262, 150},  //
    {'7', 50, 0x00, 494, 50},    // but "7" keeps the caller's
    {'q', 120, 0x01, 262, 120},  // gate bit already on
    {'w', 70, 0x02, 296, 70},    // the second low note is 296, not 294
    {'j', 90, 0x48, 988, 90},    // other bits of 61h untouched
    {'a', 200, 0x00, 523, 200},  //
    {'m', 30, 0x00, 988, 30},    //
    {'k', 60, 0x00, 988, 60},    // any other letter: 988
    {'A', 45, 0x00, 988, 45},    // upper case too
    {0, 25, 0x00, 988, 25},      // and code 0
};

banco::Puertas puertas;  // the port traffic of the notes, at the machine's doors
const std::vector<Acceso>& trafico = puertas.accesos;
std::vector<std::int32_t> relojes;  // clock() after each note

int tocar_notas() {
    auto& m = plataforma::maquina();
    for (const auto& n : notas) {
        m.mirilla = nullptr;
        quimpo::outp(0x61, n.antes);
        m.mirilla = &puertas;
        quimpo::beep(n.letra, n.duracion, 1);
        relojes.push_back(quimpo::clock());
    }
    m.mirilla = nullptr;
    return 0;
}

TEST(Beep, TablaDeNotas) {
    puertas.accesos.clear();
    relojes.clear();
    auto r = banco::ejecutar(tocar_notas, {});
    ASSERT_TRUE(r.bien()) << r.error;

    // The port traffic of every note, in its exact order.
    std::vector<Acceso> esperado;
    for (const auto& n : notas) {
        const auto divisor = std::uint16_t(1193180L / n.hz);
        esperado.push_back({true, 0x43, 0xB6});
        esperado.push_back({true, 0x42, std::uint8_t(divisor & 0xFF)});
        esperado.push_back({true, 0x42, std::uint8_t(divisor >> 8)});
        esperado.push_back({false, 0x61, n.antes});
        esperado.push_back({true, 0x61, std::uint8_t(n.antes | 3)});
        esperado.push_back({true, 0x61, n.antes});
    }
    EXPECT_EQ(ver(trafico), ver(esperado));

    // What the speaker sounded, and for how long in machine time.
    ASSERT_EQ(r.tonos.size(), notas.size());
    std::int64_t fin = 0;
    for (std::size_t i = 0; i < notas.size(); ++i) {
        const auto& n = notas[i];
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_DOUBLE_EQ(r.tonos[i].hz, 1193180.0 / double(1193180L / n.hz));
        EXPECT_NEAR(r.tonos[i].hz, n.hz, n.hz * 0.001);
        EXPECT_EQ(r.tonos[i].largo_ms, n.ms);
        EXPECT_EQ(r.tonos[i].inicio_ms, fin);  // one note right after the other
        fin = r.tonos[i].inicio_ms + r.tonos[i].largo_ms;
        EXPECT_EQ(relojes[i], fin);
    }
    EXPECT_EQ(r.tiempo_ms, fin);
}

TEST(Beep, Divisores) {
    EXPECT_EQ(1193180L / 262, 4554);
    banco::Banco h;
    plataforma::Maquina m(h);
    plataforma::MaquinaActual actual(m);
    for (auto [letra, divisor] :
         {std::pair{'q', 4554u}, {'j', 1207u}, {'w', 4031u}, {'k', 1207u}}) {
        quimpo::beep(std::uint16_t(letra), 1, 1);
        EXPECT_EQ(m.temporizador.divisor(), divisor) << letra;
    }
}

int sin_sonido() {
    auto& m = plataforma::maquina();
    m.mirilla = &puertas;
    relojes.push_back(quimpo::clock());
    for (std::uint16_t letra : {'a', '3', 'k', '\0'}) quimpo::beep(letra, 500, 0);
    relojes.push_back(quimpo::clock());
    m.mirilla = nullptr;
    return 0;
}

TEST(Beep, SinSonidoNoTocaNadaNiTardaNada) {
    puertas.accesos.clear();
    relojes.clear();
    auto r = banco::ejecutar(sin_sonido, {});
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_TRUE(trafico.empty()) << ver(trafico);
    EXPECT_TRUE(r.tonos.empty());
    ASSERT_EQ(relojes.size(), 2u);
    EXPECT_EQ(relojes[1] - relojes[0], 0);
    EXPECT_EQ(r.tiempo_ms, 0);
}

TEST(Beep, DuraLoMismoTrasUnAnfitrionLento) {
    // Sync points that take 9 ms leave the machine behind the host's clock;
    // the note that follows still lasts exactly what it should.
    banco::Banco h;
    plataforma::Maquina m(h);
    plataforma::MaquinaActual actual(m);
    h.coste_sincronizar_us = 9'000;
    for (int i = 0; i < 50; ++i) {
        plataforma::Registros r{3, 0, 0, 0};
        m.int33(r);
        m.reloj.gastar_dibujo(16'000);
    }
    ASSERT_LT(m.reloj.tiempo_us(), h.t_us - 5'000);
    h.coste_sincronizar_us = 0;
    quimpo::beep('a', 200, 1);
    ASSERT_EQ(h.altavoz_.size(), 2u);
    EXPECT_EQ(h.altavoz_[1].t_us - h.altavoz_[0].t_us, 200'000);
}

// ---- delay: a busy wait that does not spin ------------------------------------------

TEST(Delay, EsperaLoPedidoSinGirarEnVacio) {
    banco::Banco h;
    h.t_us = 7'000'300;  // the host's clock is not the program's
    plataforma::Maquina m(h);
    plataforma::MaquinaActual actual(m);
    for (std::int32_t espera : {250, 1, 0, -5, -2'000'000'000}) {
        SCOPED_TRACE("delay " + std::to_string(espera));
        m.outp(0x80, 0);  // something else than a read of the clock comes first
        const std::int64_t antes = h.t_us;
        const int dormidas = h.dormidas, sincronizadas = h.sincronizadas;
        quimpo::delay(espera);
        const std::int32_t paso = espera > 0 ? espera : 0;
        EXPECT_EQ(h.t_us - antes, std::int64_t{paso} * 1000);
        // It sleeps to the end in one go (but for a frame that falls due
        // meanwhile, which goes out on time), after a sync point.
        EXPECT_LE(h.dormidas - dormidas, paso / 16 + 2);
        EXPECT_GE(h.sincronizadas - sincronizadas, paso > 0 ? 1 : 0);
    }
}

// ---- the timer and the gate -----------------------------------------------------------

class Altavoz : public ::testing::Test {
  protected:
    void out(std::uint16_t p, std::uint8_t v) { m.outp(p, v); }
    banco::Banco h;
    plataforma::Maquina m{h};
};

TEST_F(Altavoz, SuenaSoloConLosDosBits) {
    EXPECT_EQ(m.inp(0x61), 0);
    out(0x43, 0xB6);
    out(0x42, 0xCA);                  // 4554 = 11CAh
    EXPECT_TRUE(h.altavoz_.empty());  // half a count changes nothing
    out(0x42, 0x11);
    EXPECT_EQ(m.temporizador.divisor(), 4554u);
    EXPECT_EQ(m.temporizador.frecuencia(), 0);
    for (std::uint8_t bits : {0x01, 0x02, 0xFC}) {
        out(0x61, bits);
        EXPECT_EQ(m.temporizador.frecuencia(), 0) << int(bits);
        EXPECT_EQ(m.inp(0x61), bits);
    }
    EXPECT_TRUE(h.altavoz_.empty());
    out(0x61, 0x4B);
    EXPECT_DOUBLE_EQ(m.temporizador.frecuencia(), 1193180.0 / 4554);
    out(0x61, 0x4F);  // still sounding the same: nothing to report
    // A count of 0 is 65536.
    out(0x43, 0xB6);
    out(0x42, 0);
    out(0x42, 0);
    EXPECT_DOUBLE_EQ(m.temporizador.frecuencia(), 1193180.0 / 65536);
    out(0x61, 0x48);
    ASSERT_EQ(h.altavoz_.size(), 3u);
    EXPECT_DOUBLE_EQ(h.altavoz_[0].hz, 1193180.0 / 4554);
    EXPECT_DOUBLE_EQ(h.altavoz_[1].hz, 1193180.0 / 65536);
    EXPECT_EQ(h.altavoz_[2].hz, 0);
}

TEST_F(Altavoz, CambiosConLaHoraDeLaMaquina) {
    out(0x43, 0xB6);
    out(0x42, 0xA9);
    out(0x42, 0x04);  // 1193 = 04A9h: about 1000 Hz
    m.reloj.gastar_dibujo(2000);
    out(0x61, 3);
    const auto t0 = m.reloj.tiempo_us();
    EXPECT_GT(t0, 0);
    m.reloj.gastar_dibujo(4000);
    out(0x61, 0);
    ASSERT_EQ(h.altavoz_.size(), 2u);
    EXPECT_EQ(h.altavoz_[0].t_us, t0);
    EXPECT_EQ(h.altavoz_[1].t_us, m.reloj.tiempo_us());
    EXPECT_NEAR(h.altavoz_[0].hz, 1000.2, 0.1);
}

TEST_F(Altavoz, OtrosModosDeCarga) {
    out(0x61, 3);
    out(0x43, 0x90);  // channel 2, low byte only
    out(0x42, 100);
    EXPECT_EQ(m.temporizador.divisor(), 100u);
    out(0x43, 0xA0);  // high byte only
    out(0x42, 2);
    EXPECT_EQ(m.temporizador.divisor(), 512u);
    out(0x43, 0x36);  // channel 0: not the speaker's
    out(0x42, 7);
    EXPECT_EQ(m.temporizador.divisor(), 7u * 256);
    // A control word restarts the low/high order.
    out(0x43, 0xB6);
    out(0x42, 0x34);
    out(0x43, 0xB6);
    out(0x42, 0x78);
    out(0x42, 0x01);
    EXPECT_EQ(m.temporizador.divisor(), 0x178u);
    EXPECT_EQ(m.inp(0x42), 0x78);
    EXPECT_EQ(m.inp(0x42), 0x01);
}

}  // namespace
