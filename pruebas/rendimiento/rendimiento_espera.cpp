// What the machine costs a core while the game waits: during a 4.8 s tune (the
// busy wait of delay on the clock) and while it waits for a key. Both run on
// the real clock with a host that really sleeps; "cpu_pct" is processor time
// over wall time, in percent of one core.
#include <benchmark/benchmark.h>

#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "pruebas/rendimiento/cpu.hpp"
#include "quimpo/dispositivos/sonido.hpp"

namespace {

void BM_Melodia48s(benchmark::State& state) {
    banco::Banco host{banco::en_tiempo_real};
    plataforma::Maquina m(host);
    plataforma::MaquinaActual actual(m);
    std::int64_t cpu = 0, pared = 0;
    for (auto _ : state) {
        const std::int64_t c0 = rendimiento::cpu_us(), t0 = host.ahora_us();
        // 24 notes of 200 ms: "asdf" over and over.
        for (int i = 0; i < 24; ++i) quimpo::beep("asdf"[i % 4], 200, 1);
        cpu += rendimiento::cpu_us() - c0;
        pared += host.ahora_us() - t0;
    }
    state.counters["cpu_pct"] = 100.0 * double(cpu) / double(pared);
    state.counters["wall_s"] = double(pared) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_Melodia48s)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EsperaTecla(benchmark::State& state) {
    banco::Banco host{banco::en_tiempo_real};
    plataforma::Maquina m(host);
    std::int64_t cpu = 0, pared = 0;
    for (auto _ : state) {
        const std::int64_t c0 = rendimiento::cpu_us(), t0 = host.ahora_us();
        m.consola.getch();
        cpu += rendimiento::cpu_us() - c0;
        pared += host.ahora_us() - t0;
    }
    state.counters["cpu_pct"] = 100.0 * double(cpu) / double(pared);
}
BENCHMARK(BM_EsperaTecla)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
