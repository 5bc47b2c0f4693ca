// Reading X11 bitmap fonts in the portable compiled format (PCF), as the
// xfonts packages ship them (usually gzip-compressed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fon {

// One glyph: its ink box relative to the origin on the baseline, its advance,
// and the ink rows, one bit a pixel, leftmost pixel in the high bit.
struct GlifoPcf {
    int izquierda = 0;  // left side bearing: first ink column from the origin
    int derecha = 0;    // right side bearing: one past the last ink column
    int avance = 0;     // character width: where the next glyph starts
    int sube = 0;       // ink rows above the baseline
    int baja = 0;       // ink rows below the baseline
    int bytes_fila = 0;
    std::vector<std::uint8_t> filas;

    int ancho_tinta() const { return derecha - izquierda; }
    int alto_tinta() const { return sube + baja; }
    // The ink pixel at (x, y) of the ink box, x from the left, y from the top.
    bool punto(int x, int y) const {
        return (filas[std::size_t(y * bytes_fila + x / 8)] >> (7 - x % 8)) & 1;
    }
};

struct FuentePcf {
    std::string familia;   // FAMILY_NAME
    std::string derechos;  // COPYRIGHT
    int puntos = 0;        // POINT_SIZE / 10
    int pixeles = 0;       // PIXEL_SIZE
    int resolucion_x = 75, resolucion_y = 75;
    int sube = 0, baja = 0;          // font ascent and descent
    int defecto = -1;                // the default character's code, -1 when none
    std::map<int, GlifoPcf> glifos;  // by character code
};

// Reads a PCF font from its bytes; nullopt when it is not one or is damaged.
std::optional<FuentePcf> leer_pcf(std::span<const std::uint8_t> bytes);

// The whole of a file, decompressed when it is gzip; nullopt when unreadable.
std::optional<std::vector<std::uint8_t>> leer_archivo(const std::filesystem::path& ruta);

}  // namespace fon
