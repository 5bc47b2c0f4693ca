// What the platform's drawing costs the host: the drawing of a first-stage
// frame step of a match, and its largest pieces. Without a speed limit unless
// QUIMPO_VELOCIDAD names a speed, as it does for the game (at 100 a frame step
// then takes its 1/120 s of machine time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "pruebas/rendimiento/cpu.hpp"

namespace {

using plataforma::Accion;
using plataforma::Grafico;
using plataforma::Relleno;

struct Mesa {
    banco::Banco host{banco::en_tiempo_real};
    plataforma::Maquina m{host, opciones()};
    std::vector<std::uint8_t> cara, canon, cuadro;

    static plataforma::Opciones opciones() {
        plataforma::Opciones o;
        o.velocidad = std::getenv("QUIMPO_VELOCIDAD") ? plataforma::velocidad_del_entorno() : 0;
        return o;
    }
    Mesa() {
        m.grafico.poner_modo(18);
        m.grafico.poner_color(14);
        m.grafico.elipse(Relleno::lleno, 15, 3, 45, 37);
        m.grafico.rectangulo(Relleno::lleno, 0, 400, 24, 418);
        cara.resize(std::size_t(Grafico::tamano_imagen(0, 0, 57, 39)));
        canon.resize(std::size_t(Grafico::tamano_imagen(0, 400, 24, 418)));
        cuadro.resize(std::size_t(Grafico::tamano_imagen(0, 0, 271, 291)));
        m.grafico.capturar(0, 0, 57, 39, cara);
        m.grafico.capturar(0, 400, 24, 418, canon);
        m.grafico.capturar(0, 0, 271, 291, cuadro);
    }
};

// One frame step: mouse, target, strip, cannon, button, two missile pixels.
void BM_PasoDeJuego(benchmark::State& state) {
    Mesa mesa;
    auto& g = mesa.m.grafico;
    int x = 0, cota = 459;
    for (auto _ : state) {
        plataforma::Registros r{3, 0, 0, 0};
        mesa.m.int33(r);
        x = x >= 600 ? 0 : x + 3;
        g.poner_imagen(x, 161, mesa.cara, Accion::pset);
        g.poner_color(0);
        g.rectangulo(Relleno::lleno, 1, 459, 639, 479);
        g.poner_imagen(r.cx % 600, 459, mesa.canon, Accion::pset);
        g.poner_color(15);
        r = {3, 0, 0, 0};
        mesa.m.int33(r);
        cota = cota < 119 ? 459 : cota - 4;
        g.pixel(300, cota);
        g.poner_color(0);
        g.pixel(300, cota + 4);
        g.poner_color(15);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 16'216);  // pixels written
    state.counters["velocidad"] = mesa.m.opciones.velocidad;
}
BENCHMARK(BM_PasoDeJuego);

void BM_FranjaInferior(benchmark::State& state) {
    Mesa mesa;
    mesa.m.grafico.poner_color(0);
    for (auto _ : state) mesa.m.grafico.rectangulo(Relleno::lleno, 1, 459, 639, 479);
    state.SetBytesProcessed(state.iterations() * 639 * 21);
}
BENCHMARK(BM_FranjaInferior);

void BM_ImagenDelTitulo(benchmark::State& state) {
    Mesa mesa;
    int x = 7;
    for (auto _ : state) {
        mesa.m.grafico.poner_imagen(x, x, mesa.cuadro, Accion::pset);
        x = x >= 67 ? 7 : x + 6;
    }
    state.SetBytesProcessed(state.iterations() * 272 * 292);
}
BENCHMARK(BM_ImagenDelTitulo);

}  // namespace

BENCHMARK_MAIN();
