// PNG files: what the writer makes, the reader gives back pixel for pixel,
// and a file that is not a whole PNG is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plataforma/sdl/png.hpp"

namespace {

using plataforma::ImagenRgb;

std::filesystem::path temporal(const std::string& nombre) {
    return std::filesystem::temp_directory_path() /
           ("quimpo-png-" + std::to_string(::getpid()) + "-" + nombre);
}

TEST(Png, LoEscritoSeLeeIgual) {
    // Sizes of one pixel, odd ones, and a screen's; colours that change along
    // rows and down columns (the goldens, written by libpng, are the files with
    // every row filter).
    for (auto [ancho, alto] : {std::pair{1, 1}, {3, 7}, {640, 480}}) {
        SCOPED_TRACE(std::to_string(ancho) + "x" + std::to_string(alto));
        ImagenRgb img{ancho, alto, {}};
        for (int y = 0; y < alto; ++y)
            for (int x = 0; x < ancho; ++x)
                img.pixeles.push_back(std::uint32_t(x * 37 + y) % 256 << 16 |
                                      std::uint32_t(y * 91) % 256 << 8 |
                                      std::uint32_t(x ^ y) % 256);
        const auto archivo = temporal("ida.png");
        ASSERT_TRUE(plataforma::guardar_png(archivo, img));
        const auto leida = plataforma::leer_png(archivo);
        std::filesystem::remove(archivo);
        ASSERT_TRUE(leida);
        EXPECT_TRUE(*leida == img);
    }
}

TEST(Png, UnArchivoCortadoNoSeLee) {
    ImagenRgb img{8, 8, std::vector<std::uint32_t>(64, 0x55FFFF)};
    const auto archivo = temporal("cortado.png");
    ASSERT_TRUE(plataforma::guardar_png(archivo, img));
    const auto tam = std::filesystem::file_size(archivo);
    for (auto largo : {std::uintmax_t(0), std::uintmax_t(8), tam / 2, tam - 13}) {
        SCOPED_TRACE(largo);
        std::filesystem::resize_file(archivo, largo);
        EXPECT_FALSE(plataforma::leer_png(archivo));
        ASSERT_TRUE(plataforma::guardar_png(archivo, img));
    }
    std::filesystem::remove(archivo);
    EXPECT_FALSE(plataforma::leer_png(archivo));
}

}  // namespace
