// The video adapter: the start-up colour text mode (80 x 25 cells of 8 x 16
// pixels, shown as 640 x 400) and mode 18 (640 x 480, 16 colours, 30 x 80 text
// cells). Video memory is kept as one palette index a pixel, in both modes;
// text cells are painted into it as glyphs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plataforma {

enum class Modo { texto, vga640x480 };

class Video {
  public:
    static constexpr int ancho = 640;
    static constexpr int ancho_celda = 8;
    static constexpr int alto_celda = 16;
    static constexpr int columnas = 80;
    static constexpr int modo_inicial = -1;  // "the mode active at start-up"
    static constexpr int modo_vga = 18;

    // The standard VGA palette, as 0xRRGGBB.
    static constexpr std::array<std::uint32_t, 16> paleta = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

    Video();

    // Sets a mode by its number: 18 or -1 (the start-up text mode). The screen
    // is cleared. Returns false, and changes nothing, for any other number.
    bool poner_modo(int numero);

    Modo modo() const { return modo_; }
    bool grafico() const { return modo_ == Modo::vga640x480; }
    int alto() const { return grafico() ? 480 : 400; }
    int filas() const { return alto() / alto_celda; }

    bool dentro(int x, int y) const { return x >= 0 && x < ancho && y >= 0 && y < alto(); }
    std::uint8_t pixel(int x, int y) const { return pixeles_[y * ancho + x]; }
    // Writes one pixel; off-screen writes are dropped.
    void poner_pixel(int x, int y, std::uint8_t color) {
        if (dentro(x, y)) {
            pixeles_[y * ancho + x] = color & 15;
            sucias_[std::size_t(y)] = 1;
            ++version_;
        }
    }
    // Fills the pixels x0..x1 of row y (already clipped by the caller).
    void llenar_fila(int y, int x0, int x1, std::uint8_t color);

    std::span<std::uint8_t> pixeles() { return {pixeles_.data(), std::size_t(ancho * alto())}; }
    std::span<const std::uint8_t> pixeles() const {
        return {pixeles_.data(), std::size_t(ancho * alto())};
    }

    // Paints one text cell (row and column from 0): the CP437 glyph in
    // `color` on black.
    void pintar_celda(int fila, int columna, std::uint8_t caracter, std::uint8_t color);
    // What `largo` text cells from (fila, columna) on show, read back from the
    // pixels: each cell the character whose glyph it holds, in one colour on
    // black. Nothing when a cell is off the screen or holds no glyph.
    std::optional<std::string> leer_celdas(int fila, int columna, int largo) const;
    // Moves every text row up by one and clears the last one.
    void desplazar_arriba();
    void borrar();

    // _setbkcolor: colour 0 is shown as palette entry `indice`.
    void poner_fondo(int indice) { fondo_ = indice & 15; }
    std::uint32_t rgb(std::uint8_t indice) const {
        return indice == 0 ? paleta[fondo_] : paleta[indice & 15];
    }

    // Changes whenever the screen changes; a frame is made when it moved.
    std::uint64_t version() const { return version_; }
    void tocar() { ++version_; }

    // The rows written since the frames last looked (1 for each such row).
    // Whoever writes into pixeles() marks the rows it wrote.
    void ensuciar(int y) { sucias_[std::size_t(y)] = 1; }
    void ensuciar(int y0, int y1) {
        std::fill(sucias_.begin() + y0, sucias_.begin() + y1, std::uint8_t(1));
    }
    std::span<const std::uint8_t> sucias() const { return {sucias_.data(), std::size_t(alto())}; }
    void limpiar() { sucias_.fill(0); }

  private:
    Modo modo_ = Modo::texto;
    int fondo_ = 0;
    std::uint64_t version_ = 1;
    std::vector<std::uint8_t> pixeles_;
    std::array<std::uint8_t, 480> sucias_{};
};

}  // namespace plataforma
