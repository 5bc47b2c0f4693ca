// Fuzz target for the reader of recordings: any bytes at all. What it accepts
// is written again and read back the same; what it refuses has one reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "plataforma/grabacion.hpp"

namespace {

void falla(const char* que) {
    std::fprintf(stderr, "grabacion fuzz: %s\n", que);
    std::abort();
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
    if (otra->registros() != leida->registros()()) falla("the records written again differ");
    if (otra->estado != leida->estado || otra->fin_us != leida->fin_us)
        falla("the end written again differs");
    return 0;
}
