// The pace on the real clock: a first-stage frame step's charges (five drawing
// operations, 16,216 pixels, two mouse calls) at the default speed, for a whole
// sweep and more. "pasadas_s" should be 120 (±2 %), "cpu_pct" the share of one
// core that the pacing itself takes.
#include <benchmark/benchmark.h>

#include "plataforma/maquina/maquina.hpp"
#include "pruebas/paso_de_juego.hpp"
#include "pruebas/banco/banco.hpp"
#include "pruebas/rendimiento/cpu.hpp"

namespace {

void BM_Ritmo(benchmark::State& state) {
    banco::Banco host{banco::en_tiempo_real};
    plataforma::Opciones o;
    o.velocidad = int(state.range(0));
    plataforma::Maquina m(host, o);
    const int pasadas = 120 * 10 * o.velocidad / 100;  // ten seconds' worth
    std::int64_t cpu = 0, pared = 0;
    for (auto _ : state) {
        const std::int64_t c0 = rendimiento::cpu_us(), t0 = host.ahora_us();
        for (int i = 0; i < pasadas; ++i) prueba::paso_de_juego(m);
        cpu += rendimiento::cpu_us() - c0;
        pared += host.ahora_us() - t0;
    }
    state.counters["pasadas_s"] =
        double(pasadas) * double(state.iterations()) * 1e6 / double(pared);
    state.counters["cpu_pct"] = 100.0 * double(cpu) / double(pared);
}
BENCHMARK(BM_Ritmo)->Arg(100)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
