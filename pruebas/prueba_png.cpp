// PNG files: what the writer makes, the reader gives back pixel for pixel,
// and a file that is not a whole PNG is refused.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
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

// Screenshots: the first free name, never through a link nor over a file,
// nothing half-written left, and every failure says why.
TEST(Png, LasCapturas) {
    namespace fs = std::filesystem;
    const ImagenRgb img{4, 3, std::vector<std::uint32_t>(12, 0xAA5500)};
    const auto carpeta = temporal("capturas");
    fs::remove_all(carpeta);
    auto ver = [&](const std::string& que) {
        std::vector<std::string> hay;
        for (const auto& e : fs::directory_iterator(carpeta)) hay.push_back(e.path().filename());
        std::sort(hay.begin(), hay.end());
        std::string r;
        for (const auto& h : hay) r += h + " ";
        return que + ": " + r;
    };
    std::string error;
    // No folder at all.
    EXPECT_FALSE(plataforma::guardar_captura(carpeta, img, error));
    EXPECT_EQ(error, "no existe el archivo o la carpeta");
    fs::create_directory(carpeta);
    // A dangling link at the first name: left alone, nothing made where it
    // points; the picture takes the next name.
    fs::create_symlink(carpeta / "fuera.png", carpeta / "quimpo-0000.png");
    auto hecha = plataforma::guardar_captura(carpeta, img, error);
    ASSERT_TRUE(hecha) << error;
    EXPECT_EQ(*hecha, carpeta / "quimpo-0001.png");
    EXPECT_EQ(plataforma::leer_png(*hecha), img);
    EXPECT_EQ(ver("a link"), "a link: quimpo-0000.png quimpo-0001.png ");
    // A file-size limit: the reason, and no file, hidden or not.
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit antes{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        rlimit cero = antes;
        cero.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cero), 0);
        hecha = plataforma::guardar_captura(carpeta, img, error);
        ::setrlimit(RLIMIT_FSIZE, &antes);
        EXPECT_FALSE(hecha);
        EXPECT_EQ(error, "el archivo es demasiado grande");
        EXPECT_EQ(ver("a file-size limit"), "a file-size limit: quimpo-0000.png quimpo-0001.png ");
    }
    // Every name taken: it says so.
    for (int n = 2; n < plataforma::capturas_max; ++n) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "quimpo-%04d.png", n);
        std::ofstream(carpeta / nombre) << "x";
    }
    EXPECT_FALSE(plataforma::guardar_captura(carpeta, img, error));
    EXPECT_EQ(error, "ya hay 10000 capturas (de quimpo-0000.png a quimpo-9999.png)");
    EXPECT_EQ(std::distance(fs::directory_iterator(carpeta), fs::directory_iterator()),
              plataforma::capturas_max);
    EXPECT_FALSE(fs::exists(carpeta / "fuera.png"));
    fs::remove_all(carpeta);
}

}  // namespace
