// What recording costs and how fast a replay goes. The whole game, three
// matches, on the bench (a virtual clock: no sleeping), with a hand that keeps
// the mouse moving as a 125 Hz mouse would and fires every half second; every
// key wait answered at once (0 to the sound question, "s" twice at the replay
// question, then "n", "a" and Enter by turns to the rest).
//
// BM_CosteDeGrabar runs it without a recording and recording to a file, one
// after the other in each iteration, and reports the CPU each took per second
// of machine time: their difference is what recording costs a core while
// playing at the normal pace. It also gives the recording's size.
// BM_ReproducirSinVentana replays that file with no window: machine seconds
// and match passes per second of the host.
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <string>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/sdl/png.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/programa/juego_quimpo.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/main.hpp"

namespace {

namespace fs = std::filesystem;

double cpu_s() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

fs::path carpeta(const char* nombre) {
    const fs::path p = fs::temp_directory_path() / nombre;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

struct Corrida {
    double cpu_s = 0;
    double maquina_s = 0;
};

// The three matches; recorded into `archivo` when it is not empty.
Corrida tres_partidas(const fs::path& archivo) {
    banco::Guion g;
    banco::Opciones o;
    o.maquina.carpeta = carpeta("quimpo-rendimiento-juego");
    o.limite_ms = 10 * 60 * 1000;
    fs::copy_file(fs::path(QUIMPO_FUENTE) / "datos" / "leeme.doc", o.maquina.carpeta / "leeme.doc");
    std::int64_t ultimo_us = -1'000'000;
    int x = 0, lecturas = 0;
    o.raton = [&](const plataforma::Maquina& m) {
        const std::int64_t t = m.reloj.tiempo_us();
        if (t - ultimo_us >= 8'000) {
            ultimo_us = t;
            x = (x + 5) % 630;
        }
        ++lecturas;
        return banco::EstadoPuntero{x, 300 + x % 40, (lecturas / 60) % 2 == 0 ? 1u : 0u};
    };
    int otras = 0, teclas = 0;
    o.tecla = [&](plataforma::Maquina& m) {
        ++teclas;
        if (teclas == 1) return plataforma::Tecla{'0', 0x0B};  // no sound
        const auto pantalla = plataforma::imagen_de(m.video);
        if (!m.video.grafico() && banco::texto_en(pantalla, 2, 9, 21) == "OTRA PARTIDITA: (S/N)")
            return plataforma::Tecla{++otras < 3 ? std::uint8_t('s') : std::uint8_t('n'), 0x1F};
        // Letters and Enter by turns: any key goes on, and a name gets one.
        if (teclas % 2) return plataforma::Tecla{'a', 0x1E};
        return plataforma::Tecla{'\r', 0x1C};
    };
    std::optional<plataforma::Cinta> cinta;
    if (!archivo.empty()) {
        std::string error;
        auto e = plataforma::grabacion::Escritor::a_archivo(
            archivo, {.version_programa = "rendimiento", .botones = o.botones}, error);
        if (!e) throw std::runtime_error(error);
        cinta.emplace(std::move(*e));
        o.cinta = &*cinta;
    }
    const double antes = cpu_s();
    const auto r = banco::ejecutar(&quimpo::main, g, o);
    Corrida c{cpu_s() - antes, double(r.tiempo_ms) / 1000};
    if (!r.bien()) throw std::runtime_error(r.error);
    return c;
}

const fs::path grabada = fs::temp_directory_path() / "quimpo-rendimiento.qgr";

void BM_CosteDeGrabar(benchmark::State& state) {
    Corrida sin, con;
    for (auto _ : state) {
        const Corrida a = tres_partidas({});
        const Corrida b = tres_partidas(grabada);
        sin.cpu_s += a.cpu_s, sin.maquina_s += a.maquina_s;
        con.cpu_s += b.cpu_s, con.maquina_s += b.maquina_s;
    }
    state.counters["maquina_s"] = con.maquina_s / double(state.iterations());
    state.counters["nucleo_sin_%"] = 100 * sin.cpu_s / sin.maquina_s;
    state.counters["nucleo_grabando_%"] = 100 * con.cpu_s / con.maquina_s;
    state.counters["coste_grabar_%"] =
        100 * (con.cpu_s / con.maquina_s - sin.cpu_s / sin.maquina_s);
    state.counters["bytes"] = double(fs::file_size(grabada));
}
BENCHMARK(BM_CosteDeGrabar)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReproducirSinVentana(benchmark::State& state) {
    if (!fs::exists(grabada)) tres_partidas(grabada);
    double maquina_s = 0, pasadas = 0, cpu = 0;
    for (auto _ : state) {
        std::string error;
        const auto juego = carpeta("quimpo-rendimiento-rep");
        fs::copy_file(fs::path(QUIMPO_FUENTE) / "datos" / "leeme.doc", juego / "leeme.doc");
        auto sesion =
            plataforma::Sesion::reproducir(grabada, {juego}, plataforma::juego_quimpo, error);
        if (!sesion) {
            state.SkipWithError(error.c_str());
            return;
        }
        plataforma::AnfitrionMudo mudo;
        plataforma::Maquina m(mudo, sesion->opciones({}));
        m.cinta = &sesion->cinta();
        // A pass of a match reads the mouse's buttons and position twice.
        struct Pasadas final : plataforma::Mirilla {
            double& n;
            explicit Pasadas(double& cuenta) : n(cuenta) {}
            void int33(const plataforma::Registros& e, const plataforma::Registros&) override {
                if (e.ax == 3) n += 0.5;
            }
            void puerto(const plataforma::AccesoPuerto&) override {}
        } contar(pasadas);
        m.mirilla = &contar;
        const double antes = cpu_s();
        plataforma::ejecutar(m, &quimpo::main);
        cpu += cpu_s() - antes;
        if (sesion->cinta().desacuerdo()) {
            state.SkipWithError(sesion->cinta().desacuerdo()->texto().c_str());
            return;
        }
        maquina_s += double(m.reloj.desde_inicio_ns()) * 1e-9;
    }
    state.counters["veces_el_ritmo"] = maquina_s / cpu;
    state.counters["pasadas_por_s"] = pasadas / cpu;
}
BENCHMARK(BM_ReproducirSinVentana)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
