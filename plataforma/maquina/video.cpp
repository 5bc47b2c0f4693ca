/*
 * Keeps the screen as one palette index a pixel and draws, reads and scrolls text directly in
 * those pixels; no separate array of characters exists. Each change marks the rows it touched and
 * moves the version.
 */
#include "plataforma/maquina/video.hpp"

#include <algorithm>
#include <map>

#include "plataforma/maquina/fuente_vga.hpp"

namespace plataforma {

// Sized for the taller mode, so a mode change needs no reallocation; text mode uses the first 400
// rows.
Video::Video() : pixeles_(std::size_t(ancho) * 480, 0) {}

bool Video::poner_modo(int numero) {
    if (numero == modo_inicial)
        modo_ = Modo::texto;
    else if (numero == modo_vga)
        modo_ = Modo::vga640x480;
    else
        return false;
    // Colour 0 goes back to black here; borrar() alone leaves the background as it was.
    fondo_ = 0;
    borrar();
    return true;
}

void Video::borrar() {
    std::fill(pixeles_.begin(), pixeles_.end(), 0);
    sucias_.fill(1);
    tocar();
}

void Video::llenar_fila(int y, int x0, int x1, std::uint8_t color) {
    if (x1 < x0) return;
    // Both ends are included: x0 = 3 and x1 = 5 fill three pixels.
    std::fill_n(pixeles_.begin() + y * ancho + x0, x1 - x0 + 1, std::uint8_t(color & 15));
    sucias_[std::size_t(y)] = 1;
    tocar();
}

void Video::pintar_celda(int fila, int columna, std::uint8_t caracter, std::uint8_t color) {
    if (fila < 0 || fila >= filas() || columna < 0 || columna >= columnas) return;
    const Glifo& g = glifo_vga(caracter);
    const std::uint8_t tinta = color & 15;
    // Row 2, column 5 starts at pixel (40, 32), offset 32 * 640 + 40 = 20520.
    std::uint8_t* p = pixeles_.data() + (fila * alto_celda) * ancho + columna * ancho_celda;
    for (int r = 0; r < alto_celda; ++r, p += ancho) {
        const std::uint8_t bits = g[r];
        for (int c = 0; c < ancho_celda; ++c) p[c] = (bits & (0x80 >> c)) ? tinta : 0;
    }
    ensuciar(fila * alto_celda, (fila + 1) * alto_celda);
    tocar();
}

std::optional<std::string> Video::leer_celdas(int fila, int columna, int largo) const {
    // Every glyph of the font, to the character it draws (the printable ones
    // first: a blank cell reads as a space).
    static const std::map<Glifo, std::uint8_t> caracteres = [] {
        std::map<Glifo, std::uint8_t> c;
        // emplace keeps the first entry for a glyph, so this pass wins over the full one below.
        for (int i = 0x20; i < 0x7F; ++i) c.emplace(glifo_vga(std::uint8_t(i)), std::uint8_t(i));
        for (int i = 0; i < 256; ++i) c.emplace(glifo_vga(std::uint8_t(i)), std::uint8_t(i));
        return c;
    }();
    if (fila < 0 || fila >= filas() || columna < 0 || columna + largo > columnas)
        return std::nullopt;
    std::string texto;
    for (int k = 0; k < largo; ++k) {
        const std::uint8_t* p =
            pixeles_.data() + (fila * alto_celda) * ancho + (columna + k) * ancho_celda;
        std::uint8_t tinta = 0;
        Glifo g{};
        for (int r = 0; r < alto_celda; ++r, p += ancho)
            for (int c = 0; c < ancho_celda; ++c) {
                if (p[c] == 0) continue;
                // Any nonzero index counts as ink, but a second one in the same cell makes the
                // whole read fail.
                if (tinta != 0 && p[c] != tinta) return std::nullopt;
                tinta = p[c];
                g[std::size_t(r)] |= std::uint8_t(0x80 >> c);
            }
        const auto e = caracteres.find(g);
        if (e == caracteres.end()) return std::nullopt;
        texto += char(e->second);
    }
    return texto;
}

void Video::desplazar_arriba() {
    const std::size_t fila_bytes = std::size_t(ancho) * alto_celda;
    const std::size_t total = std::size_t(ancho) * alto();
    // The ranges overlap; a forward copy is right because the destination comes first. In text
    // mode 245760 of the 256000 pixels move up by 10240.
    std::copy(pixeles_.begin() + fila_bytes, pixeles_.begin() + total, pixeles_.begin());
    std::fill(pixeles_.begin() + (total - fila_bytes), pixeles_.begin() + total, 0);
    ensuciar(0, alto());
    tocar();
}

}  // namespace plataforma
