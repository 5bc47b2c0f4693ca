// Fuzz target for the reader of recordings and their replay: any bytes at
// all. What the reader accepts is written again and read back the same, and
// is replayed on a machine (a small program that takes input, reads the
// mouse and waits for keys) to its end; what it refuses has one reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/escritorio/sesion.hpp"

namespace {

void falla(const char* que) {
    std::fprintf(stderr, "grabacion fuzz: %s\n", que);
    std::abort();
}

// What a game does between its frames, for a bounded number of them: the
// replay ends it earlier when it parts from its recording or reaches its end.
int programa() {
    auto& m = plataforma::maquina();
    for (int i = 0; i < 3000; ++i) {
        m.sincronizar();
        plataforma::Registros r{};
        r.ax = 3;
        m.int33(r);
        if (i % 500 == 499) m.esperar_tecla();
        m.dormir_hasta(m.anfitrion.ahora_us() + 10'000);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace g = plataforma::grabacion;
    std::string error;
    auto leida = g::leer(std::span<const std::uint8_t>(datos, largo), error);
    if (!leida) {
        if (error.empty() || error.find('\n') != std::string::npos)
            falla("a refusal without its one line");
        return 0;
    }
    std::vector<std::uint8_t> escrita;
    g::Escritor e(leida->cabecera, [&](std::span<const std::uint8_t> b) {
        escrita.insert(escrita.end(), b.begin(), b.end());
        return true;
    });
    for (const auto& r : leida->registros()) e.poner(r);
    if (leida->estado)
        e.terminar(*leida->estado, leida->fin_us);
    else
        e.vaciar();
    auto otra = g::leer(std::span<const std::uint8_t>(escrita), error);
    if (!otra) falla(("a recording written again is refused: " + error).c_str());
    if (!(otra->cabecera == leida->cabecera)) falla("the header written again differs");
    if (otra->registros() != leida->registros()) falla("the records written again differ");
    if (otra->estado != leida->estado || otra->fin_us != leida->fin_us)
        falla("the end written again differs");
    plataforma::AnfitrionMudo mudo;
    plataforma::Opciones o;
    o.velocidad = leida->cabecera.velocidad;
    o.raton = leida->cabecera.raton;
    o.raton_nuevo = leida->cabecera.raton_nuevo;
    o.botones_raton = leida->cabecera.botones;
    o.carpeta = "/nonexistent";
    plataforma::Cinta cinta(std::move(*leida));
    plataforma::Maquina m(mudo, o);
    m.cinta = &cinta;
    plataforma::ejecutar(m, programa);
    return 0;
}
