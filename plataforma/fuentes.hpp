// Proportional bitmap fonts read from Windows raster font files (.fon, .fnt):
// registration, selection by an option string, and drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

class Video;

struct Fuente;  // one registered font (defined where the reader is)

class Fuentes {
public:
    Fuentes();
    ~Fuentes();

    // Registers every font of the files in `carpeta` whose names match
    // `patron` ("*.fon"), without regard to case. Returns the number of fonts
    // registered, or a negative number when no file could be read.
    int registrar(const std::filesystem::path& carpeta, std::string_view patron);
    // Selects a font by the option string ("t'tms rmn'", "h24", "b", ...).
    // Returns the font's number, or -1 (leaving the current font) when none fits.
    int elegir(std::string_view opciones);
    // Draws `texto` with the top left of its first cell at (x, y), only the set
    // pixels, clipped at the screen. Returns the text's width in pixels.
    int dibujar(Video& v, int x, int y, std::uint8_t color, std::string_view texto) const;
    void liberar();

    std::size_t cuantas() const;
    bool hay_elegida() const { return elegida_ >= 0; }

private:
    std::vector<std::unique_ptr<Fuente>> fuentes_;
    int elegida_ = -1;
};

}  // namespace plataforma
