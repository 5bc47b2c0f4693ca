// A replay is the recorded run whatever the host it plays on. Long runs of the
// whole game recorded on the bench (match after match, a hand that never
// rests, clicks, every prompt answered after a pause) replay matching on
// hosts whose timing is a real one's, at the window's replay paces: sleeps
// that wake late by random amounts, now and then by tens of ms, stalls of
// several frames or seconds, waits for input that return early, a clock that
// moves while the machine works, is read in whole microseconds off a clock in
// nanoseconds and starts at an odd value, and the player's own input (moves,
// clicks, keys, screenshots) that a replay drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/programa/juego_quimpo.hpp"
#include "pruebas/banco/banco.hpp"
#include "pruebas/banco/partidas.hpp"
#include "quimpo/main.hpp"

namespace {

namespace fs = std::filesystem;
namespace g = plataforma::grabacion;

fs::path con_leeme(const std::string& nombre) {
    const fs::path carpeta = banco::carpeta_temporal(nombre);
    fs::copy_file(fs::path(QUIMPO_FUENTE) / "datos" / "leeme.doc", carpeta / "leeme.doc");
    return carpeta;
}

std::vector<std::uint8_t> leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What a run left: its status, each match's score, its table of champions.
struct Final {
    int estado = -1;
    std::vector<int> puntuaciones;
    std::vector<std::uint8_t> tabla;
    bool operator==(const Final&) const = default;
};

struct Grabada {
    std::vector<std::uint8_t> bytes;
    Final final;
};

const Grabada& grabada(bool sonido) {
    static Grabada con[2];
    Grabada& gr = con[sonido];
    if (!gr.bytes.empty()) return gr;
    banco::Partidas p;
    p.partidas = 3;
    p.sonido = sonido;
    p.semilla = sonido ? 11 : 7;
    p.carpeta = con_leeme(sonido ? "grabada-con-sonido" : "grabada");
    const banco::Grabada b = banco::grabar_partidas(p);
    EXPECT_EQ(b.error, "");
    gr.bytes = b.bytes;
    gr.final.estado = b.estado;
    gr.final.tabla = leer(p.carpeta / plataforma::juego_quimpo.tabla);
    // The scores come from the headless replay, which is checked against the
    // bench's run by the recording's own checksums.
    return gr;
}

// How a host keeps time and what it posts.
struct Perfil {
    const char* nombre;
    int tarde_corto_ns;  // a wake-up is late by up to this, most of the time ...
    int tarde_largo_ms;  // ... now and then by up to this
    int paron_ms;        // a stall of the host, once in a while
    bool temprano;       // a wait for input may return early
    bool ruido;          // the player's input, which a replay drops
};

constexpr Perfil tranquilo{"tranquilo", 50'000, 2, 0, false, false};
constexpr Perfil agitado{"agitado", 300'000, 40, 200, true, true};
constexpr Perfil atascado{"atascado", 3'000'000, 90, 4'000, true, true};

// A host with a real one's timing on a virtual clock in nanoseconds.
class Anfitrion final : public plataforma::Anfitrion {
  public:
    Anfitrion(const Perfil& p, std::uint64_t semilla) : p_(p), azar_(semilla) {
        t_ns_ = 987'654'321'987 + std::int64_t(siguiente() % 1'000'000'000);
    }
    std::int64_t ahora_us() override {
        // The clock moves on while the machine works between two reads.
        t_ns_ += std::int64_t(siguiente() % 1500);
        if (p_.paron_ms > 0 && siguiente() % 50'000 == 0) t_ns_ += 30'000'000;
        return t_ns_ / 1000;
    }
    void dormir_hasta(plataforma::ColaEventos& cola, std::int64_t hasta_us) override {
        despertar(hasta_us);
        ruido(cola);
    }
    void esperar_entrada(plataforma::ColaEventos& cola, std::int64_t hasta_us) override {
        ruido(cola);
        const std::int64_t ahora = t_ns_ / 1000;
        if (hasta_us <= ahora) return;
        if (p_.temprano && siguiente() % 3 == 0) {
            // Something came in that the machine does not take.
            t_ns_ += std::int64_t(siguiente() % std::uint64_t(hasta_us - ahora)) * 1000;
            return;
        }
        despertar(hasta_us);
    }

  private:
    std::uint64_t siguiente() {
        azar_ = azar_ * 6364136223846793005ull + 1442695040888963407ull;
        return azar_ >> 33;
    }
    void despertar(std::int64_t hasta_us) {
        const auto r = siguiente() % 1000;
        std::int64_t tarde_ns = std::int64_t(siguiente() % std::uint64_t(p_.tarde_corto_ns));
        if (r >= 950)
            tarde_ns = std::int64_t(siguiente() % (std::uint64_t(p_.tarde_largo_ms) * 1'000'000));
        if (p_.paron_ms > 0 && r >= 998)
            tarde_ns = std::int64_t(siguiente() % (std::uint64_t(p_.paron_ms) * 1'000'000));
        t_ns_ = std::max(t_ns_, hasta_us * 1000) + tarde_ns;
    }
    void ruido(plataforma::ColaEventos& cola) {
        if (!p_.ruido) return;
        using plataforma::Evento;
        switch (siguiente() % 400) {
            case 0:
                cola.poner(Evento::movido(int(siguiente() % 640), int(siguiente() % 480)));
                break;
            case 1:
                cola.poner(Evento::pulsado(int(siguiente() % 3), siguiente() % 2 == 0));
                break;
            case 2:
                cola.poner(Evento::de_caracter(U's'));
                break;
            case 3:
                cola.anotar_captura();
                break;
        }
    }

    const Perfil& p_;
    std::uint64_t azar_;
    std::int64_t t_ns_;
};

struct Reproducida {
    Final final;
    std::string desacuerdo;
};

// A replay of `bytes` on a host at `ritmo` percent (the window's replay host
// over `anfitrion`), in a fresh game folder.
Reproducida reproducir(const std::vector<std::uint8_t>& bytes, plataforma::Anfitrion& anfitrion,
                       int ritmo, const std::string& carpeta) {
    Reproducida r;
    std::string error;
    auto leida = g::leer(bytes, error);
    EXPECT_TRUE(leida) << error;
    if (!leida) return r;
    plataforma::Opciones o;
    o.carpeta = con_leeme(carpeta);
    o.velocidad = leida->cabecera.velocidad;
    o.raton = leida->cabecera.raton;
    o.botones_raton = leida->cabecera.botones;
    plataforma::Cinta cinta(std::move(*leida));
    plataforma::AnfitrionAlRitmo al_ritmo(anfitrion, ritmo);
    plataforma::Maquina m(al_ritmo, o);
    plataforma::Tanteo tanteo(cinta, m.video, plataforma::juego_quimpo.puntos);
    m.cinta = &tanteo;
    r.final.estado = plataforma::ejecutar(m, &quimpo::main);
    if (cinta.desacuerdo()) r.desacuerdo = cinta.desacuerdo()->texto();
    r.final.puntuaciones = tanteo.partidas();
    r.final.tabla = leer(o.carpeta / plataforma::juego_quimpo.tabla);
    return r;
}

TEST(Reproduccion, LasPartidasLargasCoincidenEnCualquierAnfitrion) {
    for (bool sonido : {false, true}) {
        SCOPED_TRACE(sonido ? "with sound" : "silent");
        const Grabada& gr = grabada(sonido);
        ASSERT_EQ(gr.final.estado, 0);
        ASSERT_EQ(gr.final.tabla.size(), 242u);
        // The headless replay, as `--sin-ventana` runs it.
        plataforma::AnfitrionMudo mudo;
        const Reproducida base = reproducir(gr.bytes, mudo, 100, "sin-ventana");
        ASSERT_EQ(base.desacuerdo, "");
        EXPECT_EQ(base.final.estado, gr.final.estado);
        EXPECT_EQ(base.final.tabla, gr.final.tabla);
        ASSERT_EQ(base.final.puntuaciones.size(), 3u);
        for (const Perfil* perfil : {&tranquilo, &agitado, &atascado})
            for (int ritmo : {50, 100, 200, 1000})
                for (std::uint64_t semilla : {1, 2}) {
                    SCOPED_TRACE(std::string(perfil->nombre) + " host at " + std::to_string(ritmo) +
                                 " %, seed " + std::to_string(semilla));
                    Anfitrion anfitrion(*perfil, semilla * 1000 + std::uint64_t(ritmo));
                    const Reproducida r = reproducir(gr.bytes, anfitrion, ritmo, "en-ventana");
                    EXPECT_EQ(r.desacuerdo, "");
                    EXPECT_EQ(r.final, base.final);
                }
    }
}

}  // namespace

// A prompt that waits three seconds for its key, its cursor blinking.
int un_aviso() {
    plataforma::maquina().consola.escribir("PULSA UNA TECLA");
    plataforma::maquina().consola.getch();
    return 0;
}

// The frames of that wait on a host whose clock starts at `inicio_us`: when
// each comes after the program's start, and whether the cursor is lit in it.
std::vector<std::pair<std::int64_t, bool>> parpadeos(std::int64_t inicio_us) {
    banco::Guion guion;
    guion.en(inicio_us / 1000 + 3000, plataforma::Evento::de_caracter(U'a'));
    banco::Opciones o;
    o.limite_ms = INT64_MAX / 1000;
    o.maquina.carpeta = banco::carpeta_temporal("parpadeos");
    std::vector<std::pair<std::int64_t, bool>> vistos;
    o.al_presentar = [&](const plataforma::Cuadro& c) {
        vistos.emplace_back(c.t_us - inicio_us, c.cursor.encendido);
    };
    banco::Resultado r;
    banco::Banco b(guion, o, r);
    b.t_us = inicio_us;
    plataforma::Maquina m(b, o.maquina);
    b.vigilar(m);
    EXPECT_EQ(plataforma::ejecutar(m, un_aviso), 0);
    return vistos;
}

// The cursor blinks on the machine's own time, from the program's start: a
// replay shows it lit and dark where the recorded run did, however the
// host's clock stood when each began (the window's counts from when the
// window opened, the bench's and the headless replay's from 0).
TEST(Reproduccion, ElCursorParpadeaConLaMaquinaNoConElRelojDelAnfitrion) {
    const auto desde_cero = parpadeos(0);
    ASSERT_GT(desde_cero.size(), 10u);
    int encendidos = 0;
    for (const auto& [t, encendido] : desde_cero) encendidos += encendido;
    EXPECT_GT(encendidos, 2);
    EXPECT_LT(encendidos, int(desde_cero.size()) - 2);
    for (std::int64_t inicio_us : {123'457ll, 987'654'321'987ll})
        EXPECT_EQ(parpadeos(inicio_us), desde_cero) << "a host clock that starts at " << inicio_us;
}
