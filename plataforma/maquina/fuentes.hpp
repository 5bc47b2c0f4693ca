// Proportional bitmap fonts read from Windows raster font files (.fon, .fnt):
// registration, selection by an option string, and drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/maquina/disco.hpp"

namespace plataforma {

class Video;

// One raster font, as read from an FNT resource (versions 2.0 and 3.0). The
// glyph bits stay as the file stores them: each glyph a run of columns of 8
// pixels, every column `alto` bytes from the top, the leftmost pixel in the
// high bit.
struct Fuente {
    struct Glifo {
        std::uint16_t ancho = 0;  // the cell's width, and how far the text moves on
        std::uint32_t bits = 0;   // where the glyph's columns start in `datos`
    };

    std::string cara;             // the face name, "Tms Rmn"
    int alto = 0;                 // cell height in pixels
    int ancho = 0;                // the fixed width, or the average width of a proportional font
    int sube = 0;                 // pixels above the baseline
    int puntos = 0;               // nominal size in points
    bool fija = false;            // every character equally wide
    int primero = 0, ultimo = 0;  // character range
    int defecto = 0;              // drawn for a character outside the range
    std::vector<Glifo> glifos;    // primero .. ultimo
    std::vector<std::uint8_t> datos;  // the FNT resource's bytes

    // The glyph drawn for a character (the default one outside the range).
    const Glifo& glifo(std::uint8_t caracter) const {
        const int c = caracter < primero || caracter > ultimo ? defecto : caracter;
        return glifos[std::size_t(c - primero)];
    }
    bool punto(const Glifo& g, int x, int y) const {
        return (datos[g.bits + std::size_t(x / 8) * std::size_t(alto) + std::size_t(y)] >>
                (7 - x % 8)) &
               1;
    }
    // Width of a text in pixels.
    long ancho_texto(std::string_view texto) const;
    // Calls `punto(x, y)` for every set pixel of `texto` with the top left of
    // its first cell at (x, y); returns the text's width.
    long trazar(long x, long y, std::string_view texto,
                const std::function<void(long, long)>& punto) const;
};

// Real raster font files are a few kilobytes to a few hundred. A file bigger
// than 4 MiB is not taken as one, and registration keeps at most 16 MiB of
// fonts at a time (a heading needs one font of a few kilobytes): a file whose
// fonts would go beyond that is skipped as a damaged one is.
inline constexpr std::size_t tam_maximo_archivo = std::size_t(4) << 20;
inline constexpr std::size_t tam_maximo_registro = std::size_t(16) << 20;

// Reads the fonts of one file's bytes: an NE executable (.fon) with FONT
// resources, or a bare FNT resource (.fnt). Vector fonts are left out. Returns
// nullopt when the file is not a font file or any part of it is damaged (two
// font resources that share bytes count as damage), when it is bigger than
// tam_maximo_archivo, or when its fonts would keep more than `limite` bytes:
// then none of its fonts is taken.
std::optional<std::vector<Fuente>> leer_fuentes(std::span<const std::uint8_t> bytes,
                                                std::size_t limite = tam_maximo_registro);

class Fuentes {
  public:
    Fuentes();
    ~Fuentes();

    // Registers every font of the files of `disco` whose names match
    // `patron` ("*.fon"), without regard to case, in the order of their names.
    // Fonts already registered stay, the new ones are added after them.
    // Returns the number of fonts registered by this call, or a negative
    // number when no file could be read.
    int registrar(Disco& disco, std::string_view patron);
    // The same, in the folder `carpeta`.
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
    // The selected font, or null.
    const Fuente* elegida() const {
        return elegida_ >= 0 ? fuentes_[std::size_t(elegida_)].get() : nullptr;
    }
    const Fuente& fuente(std::size_t numero) const { return *fuentes_.at(numero); }

  private:
    std::vector<std::unique_ptr<Fuente>> fuentes_;
    int elegida_ = -1;
    std::size_t guardado_ = 0;  // what the registered fonts keep in memory
};

}  // namespace plataforma
