// libFuzzer target for the raster font reader: any bytes as a font file. The
// fonts that it accepts are drawn whole, every character, and each pixel is
// checked to fall inside the text's box. No two fonts share a byte of the
// file, so what they keep of it is never more than the file itself.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "plataforma/maquina/fuentes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tam) {
    const auto fuentes = plataforma::leer_fuentes(std::span<const std::uint8_t>(datos, tam));
    if (!fuentes) return 0;
    std::string todos;
    for (int c = 0; c < 256; ++c) todos += char(c);
    std::size_t guardado = 0;
    for (const auto& f : *fuentes) guardado += f.datos.size();
    if (guardado > tam) std::abort();
    for (const auto& f : *fuentes) {
        const long ancho = f.ancho_texto(todos);
        const long x0 = -3, y0 = -2;
        const long trazado = f.trazar(x0, y0, todos, [&](long x, long y) {
            if (x < x0 || x >= x0 + ancho || y < y0 || y >= y0 + f.alto) std::abort();
        });
        if (trazado != ancho) std::abort();
    }
    return 0;
}
