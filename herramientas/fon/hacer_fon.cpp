// Build-time tool: makes the game's heading typeface, a Windows raster font
// file (.fon), from X11 bitmap fonts (PCF, gzip-compressed or not).
// Usage: hacer_fon SALIDA.fon CARA MODULO FUENTE.pcf.gz...
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "herramientas/fon/fnt.hpp"
#include "herramientas/fon/pcf.hpp"

// Takes each font through leer_archivo, leer_pcf, de_pcf and escribir_fnt before the output is
// opened, so an unusable input leaves an earlier output file untouched. Returns 2 for wrong usage
// and 1 for a failure.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUT.fon FACE MODULE FONT.pcf[.gz]...\n", argv[0]);
        return 2;
    }
    try {
        const std::string cara = argv[2], modulo = argv[3];
        std::vector<std::vector<std::uint8_t>> fnts;
        std::string tamanos;
        for (int i = 4; i < argc; ++i) {
            auto bytes = fon::leer_archivo(argv[i]);
            if (!bytes) {
                std::fprintf(stderr, "%s: cannot read\n", argv[i]);
                return 1;
            }
            auto pcf = fon::leer_pcf(*bytes);
            if (!pcf) {
                std::fprintf(stderr, "%s: not a usable PCF font\n", argv[i]);
                return 1;
            }
            // de_pcf leaves version, weight and pitch at FuenteFnt's defaults: 0x200, 400 and
            // variable.
            const fon::FuenteFnt fnt = fon::de_pcf(*pcf, cara, 32, 255);
            fnts.push_back(fon::escribir_fnt(fnt));
            // The sizes follow the order of the arguments: fonts of 10 and 12 points give "10,12".
            if (!tamanos.empty()) tamanos += ',';
            tamanos += std::to_string(fnt.puntos);
        }
        const auto fon_bytes =
            fon::escribir_fon(fnts, modulo, "FONTRES 100,75,75 : " + cara + " " + tamanos);
        // Binary mode keeps Windows from expanding each 0x0A byte, which would shift the offsets
        // stored in the file.
        std::ofstream o(argv[1], std::ios::binary);
        o.write(reinterpret_cast<const char*>(fon_bytes.data()), std::streamsize(fon_bytes.size()));
        if (!o) {
            std::fprintf(stderr, "%s: cannot write\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        // The conversion functions report input they cannot use by throwing, for example when a
        // font has no default character.
        std::fprintf(stderr, "hacer_fon: %s\n", e.what());
        return 1;
    }
    return 0;
}
