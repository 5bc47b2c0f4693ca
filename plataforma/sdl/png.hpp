// PNG files of the emulated screen (F12 screenshots, the tests' golden screens).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

class Video;

struct ImagenRgb {
    int ancho = 0, alto = 0;
    std::vector<std::uint32_t> pixeles;  // 0xRRGGBB, row by row
    std::uint32_t en(int x, int y) const { return pixeles[std::size_t(y) * ancho + x]; }
    bool operator==(const ImagenRgb&) const = default;
};

// The screen's content exactly: its pixels in the palette's colours.
ImagenRgb imagen_de(const Video& v);
bool guardar_png(const std::filesystem::path& archivo, const ImagenRgb& imagen);
// With an alpha channel: `alfa` holds one opacity (0 transparent .. 255) a
// pixel, row by row.
bool guardar_png(const std::filesystem::path& archivo, const ImagenRgb& imagen,
                 const std::vector<std::uint8_t>& alfa);
// A screenshot, put in `carpeta` as the first free quimpo-NNNN.png: written
// whole under a hidden name beside it, then given its name without ever
// taking another file's place or writing through a link. Its name, or
// nothing with `error` saying why.
inline constexpr int capturas_max = 10000;
std::optional<std::filesystem::path> guardar_captura(const std::filesystem::path& carpeta,
                                                     const ImagenRgb& imagen, std::string& error);

std::optional<ImagenRgb> leer_png(const std::filesystem::path& archivo);

}  // namespace plataforma
