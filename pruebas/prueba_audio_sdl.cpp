// The speaker's sound in the window host: tones rendered at the samples their
// machine-time stamps map to, whatever the audio callbacks' timing, and the
// real SDL device path written to a file by SDL's disk driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "plataforma/sdl/anfitrion_sdl.hpp"
#include "plataforma/sdl/audio_sdl.hpp"
#include "plataforma/maquina/sintetizador.hpp"

namespace {

using plataforma::Sintetizador;

constexpr int tasa = 48000;
constexpr std::int64_t ms = 1000;  // in microseconds
constexpr int por_ms = tasa / 1000;

struct Cambio {
    std::int64_t t_us;
    double hz;
};

// Drives the synthesizer as the game thread and the audio thread would: the
// audio thread asks for buffers of varying size at about the time each is
// needed (with `jitter_us` of play either way), and the game's changes reach
// it as their machine time passes. `lento` stretches the audio clock (a sound
// card slower than the machine's clock, in parts per million).
std::vector<std::int16_t> renderizar(const std::vector<Cambio>& cambios, std::int64_t total_us,
                                     std::int64_t jitter_us, int lento_ppm = 0,
                                     std::int64_t parada_en_us = -1) {
    Sintetizador s(tasa, 20 * ms);
    std::mt19937 azar(7);
    std::uniform_int_distribution<int> tam(128, 1024);
    std::uniform_int_distribution<std::int64_t> ruido(-jitter_us, jitter_us);
    std::vector<std::int16_t> salida;
    std::size_t siguiente = 0;
    bool parado = false;
    while (std::int64_t(salida.size()) * 1'000'000 / tasa < total_us) {
        // The wall time at which this buffer is asked for.
        std::int64_t ahora =
            std::int64_t(salida.size()) * 1'000'000 / tasa * (1'000'000 + lento_ppm) / 1'000'000 +
            ruido(azar);
        if (parada_en_us >= 0 && !parado && ahora >= parada_en_us) {
            ahora += 50 * ms;  // the audio thread stalls for 50 ms
            parado = true;
        }
        while (siguiente < cambios.size() && cambios[siguiente].t_us <= ahora) {
            s.cambio(cambios[siguiente].t_us, cambios[siguiente].hz);
            ++siguiente;
        }
        std::vector<std::int16_t> bloque(std::size_t(tam(azar)));
        s.generar(bloque, std::max<std::int64_t>(ahora, 0));
        salida.insert(salida.end(), bloque.begin(), bloque.end());
    }
    return salida;
}

// Runs of sound (non-zero samples) and of silence.
struct Tramo {
    bool suena;
    std::size_t inicio, largo;
};
std::vector<Tramo> tramos(const std::vector<std::int16_t>& m) {
    std::vector<Tramo> t;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const bool suena = m[i] != 0;
        if (t.empty() || t.back().suena != suena)
            t.push_back({suena, i, 1});
        else
            ++t.back().largo;
    }
    return t;
}

// The square wave's frequency over samples [desde, desde + largo), from its
// rising edges.
double frecuencia(const std::vector<std::int16_t>& m, std::size_t desde, std::size_t largo) {
    std::vector<std::size_t> subidas;
    for (std::size_t i = desde; i < desde + largo && i < m.size(); ++i)
        if (m[i] > 0 && (i == 0 || m[i - 1] <= 0)) subidas.push_back(i);
    if (subidas.size() < 2) return 0;
    return double(subidas.size() - 1) * tasa / double(subidas.back() - subidas.front());
}

// 440 Hz for 150 ms, 40 ms of silence, 880 Hz for 150 ms and at once 660 Hz
// for 150 ms.
const std::vector<Cambio> melodia = {{10 * ms, 440}, {160 * ms, 0},       {200 * ms, 880},
                                     {350 * ms, 0},  {350 * ms + 3, 660}, {500 * ms, 0}};

void comprobar_melodia(const std::vector<std::int16_t>& m) {
    const auto t = tramos(m);
    ASSERT_GE(t.size(), 5u);
    ASSERT_FALSE(t[0].suena);
    // Heard a fixed latency (at most 30 ms) after its stamp.
    EXPECT_GE(t[0].largo, std::size_t(10 * por_ms));
    EXPECT_LE(t[0].largo, std::size_t(40 * por_ms));
    ASSERT_TRUE(t[1].suena);
    EXPECT_NEAR(double(t[1].largo), 150.0 * por_ms, 1.0);
    EXPECT_NEAR(frecuencia(m, t[1].inicio, t[1].largo), 440, 1);
    EXPECT_NEAR(double(t[2].largo), 40.0 * por_ms, 1.0);
    // The two tones without a gap: one run of sound, its halves at their pitch.
    ASSERT_TRUE(t[3].suena);
    EXPECT_NEAR(double(t[3].largo), 300.0 * por_ms, 1.0);
    EXPECT_NEAR(frecuencia(m, t[3].inicio, 150 * por_ms - 1), 880, 1);
    EXPECT_NEAR(frecuencia(m, t[3].inicio + 150 * por_ms + 1, 150 * por_ms - 1), 660, 1);
    EXPECT_FALSE(t[4].suena);
    EXPECT_EQ(t.size(), 5u);
}

TEST(Sintetizador, CadaTonoDuraLoQueElJuegoLoSostuvo) {
    for (std::int64_t jitter : {std::int64_t(0), 2 * ms, 8 * ms}) {
        SCOPED_TRACE(jitter);
        comprobar_melodia(renderizar(melodia, 700 * ms, jitter));
    }
}

TEST(Sintetizador, UnaLlamadaTardiaRetrasaElRestoSinCambiarDuraciones) {
    // The audio thread stops for 50 ms in the middle of the first tone and in
    // the silence: everything after comes later, nothing shorter or longer.
    for (std::int64_t parada : {100 * ms, 170 * ms}) {
        SCOPED_TRACE(parada);
        const auto m = renderizar(melodia, 800 * ms, 1 * ms, 0, parada);
        const auto t = tramos(m);
        ASSERT_GE(t.size(), 4u);
        // The tone that was sounding when the stall came may be held longer;
        // the ones after keep their lengths.
        EXPECT_NEAR(double(t[3].largo), 300.0 * por_ms, 1.0);
        EXPECT_NEAR(frecuencia(m, t[3].inicio, 150 * por_ms - 1), 880, 1);
    }
}

TEST(Sintetizador, UnaTarjetaLentaSeAlcanzaTrasUnSilencio) {
    // The card's clock is 1 % slow: the latency grows while tones follow each
    // other, and falls back after a long silence.
    std::vector<Cambio> c;
    for (int i = 0; i < 20; ++i) {
        c.push_back({i * 150 * ms + 1, 523});
        c.push_back({(i + 1) * 150 * ms, 0});
    }
    c.push_back({4000 * ms, 784});
    c.push_back({4150 * ms, 0});
    const auto m = renderizar(c, 4500 * ms, 1 * ms, 10'000);
    const auto t = tramos(m);
    ASSERT_GE(t.size(), 4u);
    const Tramo& ultimo = t[t.size() - 2];
    ASSERT_TRUE(ultimo.suena);
    EXPECT_NEAR(double(ultimo.largo), 150.0 * por_ms, 1.0);
    EXPECT_NEAR(frecuencia(m, ultimo.inicio, ultimo.largo), 784, 1);
    // Its start on the card's clock, compared with the wall time it was due.
    const double tarde_ms = double(ultimo.inicio) / por_ms * 1.01 - 4000;
    EXPECT_LE(tarde_ms, 35);
}

TEST(Sintetizador, ElSilencioEsCeroYLosTonosInaudiblesNoSuenan) {
    const auto m = renderizar({{5 * ms, 30'000}, {50 * ms, 0}}, 100 * ms, 0);
    for (std::int16_t v : m) ASSERT_EQ(v, 0);
}

// The melody with a pause: the machine stops at machine time `pausa_us` (the
// wall's time then too) for `hueco_us` of the wall; the audio thread's clock
// is the machine's, which stands still meanwhile.
std::vector<std::int16_t> con_pausa(std::int64_t pausa_us, std::int64_t hueco_us) {
    Sintetizador s(tasa, 20 * ms);
    std::vector<std::int16_t> salida;
    std::size_t siguiente = 0;
    bool pausado = false, reanudado = false;
    while (std::int64_t(salida.size()) * 1'000'000 / tasa < 800 * ms + hueco_us) {
        const std::int64_t pared = std::int64_t(salida.size()) * 1'000'000 / tasa;
        const std::int64_t maquina = pared < pausa_us              ? pared
                                     : pared < pausa_us + hueco_us ? pausa_us
                                                                   : pared - hueco_us;
        while (siguiente < melodia.size() && melodia[siguiente].t_us <= maquina) {
            s.cambio(melodia[siguiente].t_us, melodia[siguiente].hz);
            ++siguiente;
        }
        if (!pausado && pared >= pausa_us) {
            s.pausa(pausa_us);
            pausado = true;
        }
        if (pausado && !reanudado && pared >= pausa_us + hueco_us) {
            s.reanudacion(pausa_us, hueco_us);
            reanudado = true;
        }
        std::vector<std::int16_t> bloque(480);
        s.generar(bloque, maquina);
        salida.insert(salida.end(), bloque.begin(), bloque.end());
    }
    return salida;
}

TEST(Sintetizador, UnaPausaCallaJustoSuLargoYLaNotaSigueDondeIba) {
    struct Caso {
        const char* que;
        std::int64_t pausa_us;
        std::size_t tramos;       // runs of sound and silence
        std::int64_t difiere_us;  // where the stream first differs from the unpaused one
    };
    // The stream plays a latency (20 ms) after machine time.
    const Caso casos[] = {
        {"in the first tone", 80 * ms, 7, 100 * ms},
        {"in the silence after it", 180 * ms, 5, 220 * ms},  // the next tone's start
        {"in the second tone", 230 * ms, 7, 250 * ms},
    };
    const std::int64_t hueco = 500 * ms;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const auto m = con_pausa(c.pausa_us, hueco);
        const auto sin_pausa = renderizar(melodia, 800 * ms, 0);
        const auto t = tramos(m), u = tramos(sin_pausa);
        ASSERT_EQ(t.size(), c.tramos);
        ASSERT_EQ(u.size(), 5u);
        // Where the pause fell the stream holds exactly its length of
        // silence more; before it the stream is the unpaused one sample for
        // sample, and taken out, the rest has the unpaused runs of sound and
        // silence, each tone at its pitch (a cut tone starts a fresh period).
        const std::size_t muestras_hueco = std::size_t(hueco / ms * por_ms);
        std::size_t corte = 0;
        while (corte < m.size() && corte < sin_pausa.size() && m[corte] == sin_pausa[corte])
            ++corte;
        ASSERT_LT(corte, sin_pausa.size());
        for (std::size_t k = corte; k < corte + muestras_hueco; ++k) ASSERT_EQ(m[k], 0) << k;
        std::vector<std::int16_t> sin_hueco(m.begin(), m.begin() + std::ptrdiff_t(corte));
        sin_hueco.insert(sin_hueco.end(), m.begin() + std::ptrdiff_t(corte + muestras_hueco),
                         m.begin() + std::ptrdiff_t(sin_pausa.size() + muestras_hueco));
        const auto v = tramos(sin_hueco);
        ASSERT_EQ(v.size(), u.size());
        for (std::size_t k = 0; k < u.size(); ++k) {
            EXPECT_EQ(v[k].suena, u[k].suena) << k;
            EXPECT_EQ(v[k].inicio, u[k].inicio) << k;
            EXPECT_EQ(v[k].largo, u[k].largo) << k;
            if (u[k].suena && u[k].largo < 200 * por_ms) {
                EXPECT_NEAR(frecuencia(sin_hueco, v[k].inicio, v[k].largo),
                            frecuencia(sin_pausa, u[k].inicio, u[k].largo), 2)
                    << k;
            }
        }
        // The silence began at the pause's own moment.
        EXPECT_NEAR(double(corte), double(c.difiere_us / ms * por_ms), 1.0);
    }
}

// Waits on the host's clock until `t_us`.
void esperar_hasta(std::int64_t t_us) {
    while (plataforma::sdl::reloj_us() < t_us)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Runs `guion` with the window's sound device on SDL's disk audio driver, in
// real time, and returns what the driver wrote: the stream of the device's
// last open (an open starts the file anew).
std::vector<std::int16_t> grabar(const std::function<void(plataforma::sdl::AudioSdl&)>& guion) {
    const auto archivo = std::filesystem::temp_directory_path() /
                         ("quimpo-audio-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", archivo.c_str(), 1);
    {
        plataforma::sdl::AudioSdl audio(&plataforma::sdl::reloj_us);
        guion(audio);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream f(archivo, std::ios::binary);
    std::vector<std::int16_t> m;
    std::int16_t v;
    while (f.read(reinterpret_cast<char*>(&v), sizeof v)) m.push_back(v);
    std::filesystem::remove(archivo);
    return m;
}

// Made in real time on a machine that may be busy: exact when it is not,
// 3 ms allowed for a thread that was kept waiting (the exact rendering is
// checked above).
constexpr double holgura = 3.0 * por_ms;

TEST(AudioSdl, ElControladorDeDiscoGrabaLosTonosConSusDuraciones) {
    const auto m = grabar([](plataforma::sdl::AudioSdl& audio) {
        ASSERT_TRUE(audio.activo()) << SDL_GetError();
        const std::int64_t t0 = plataforma::sdl::reloj_us() + 50 * ms;
        for (const Cambio& c : melodia) {
            esperar_hasta(t0 + c.t_us);
            audio.cambio(t0 + c.t_us, c.hz);  // stamped as the machine does
        }
        esperar_hasta(t0 + 650 * ms);
    });
    ASSERT_GT(m.size(), std::size_t(500 * por_ms));
    const auto t = tramos(m);
    ASSERT_GE(t.size(), 5u);
    EXPECT_NEAR(double(t[1].largo), 150.0 * por_ms, holgura);
    EXPECT_NEAR(frecuencia(m, t[1].inicio, t[1].largo), 440, 1);
    EXPECT_NEAR(double(t[2].largo), 40.0 * por_ms, holgura);
    EXPECT_NEAR(double(t[3].largo), 300.0 * por_ms, holgura);
    EXPECT_NEAR(frecuencia(m, t[3].inicio + 150 * por_ms + 2 * por_ms, 140 * por_ms), 660, 1);
}

// In silence the device closes (no thread of it wakes up); the next tone opens
// it again and still sounds the stream's latency after its stamp, for as long
// as it was held.
TEST(AudioSdl, CierraEnSilencioYElTonoSiguienteLlegaASuHora) {
    const auto m = grabar([](plataforma::sdl::AudioSdl& audio) {
        ASSERT_TRUE(audio.activo()) << SDL_GetError();
        const std::int64_t limite = plataforma::sdl::reloj_us() +
                                    plataforma::sdl::AudioSdl::silencio_para_cerrar_us + 2'000 * ms;
        while (audio.abierto() && plataforma::sdl::reloj_us() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(audio.abierto());
        const std::int64_t t0 = plataforma::sdl::reloj_us();
        audio.cambio(t0, 440);
        esperar_hasta(t0 + 150 * ms);
        audio.cambio(t0 + 150 * ms, 0);
        EXPECT_TRUE(audio.abierto());
        esperar_hasta(t0 + 300 * ms);
    });
    const auto t = tramos(m);
    ASSERT_GE(t.size(), 2u);
    // The stream starts at the open, a few ms after the tone's stamp: the tone
    // comes after some silence, the rest of the latency (had the open taken
    // longer than the latency, it would start at once, late).
    ASSERT_FALSE(t[0].suena);
    EXPECT_GE(t[0].largo, std::size_t(1 * por_ms));
    EXPECT_LE(t[0].largo, std::size_t(plataforma::sdl::AudioSdl::latencia_us / 1000 * por_ms));
    ASSERT_TRUE(t[1].suena);
    EXPECT_NEAR(double(t[1].largo), 150.0 * por_ms, holgura);
    EXPECT_NEAR(frecuencia(m, t[1].inicio, t[1].largo), 440, 1);
}

}  // namespace
