// The raster graphics library of the emulated PC: modes, colours, lines,
// rectangles, ellipses and arcs, pixels, images, text at character cells and
// proportional fonts. Every drawing operation charges the machine for the
// pixels that it writes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plataforma/maquina/fuentes.hpp"

namespace plataforma {

class Maquina;

enum class Relleno { borde = 2, lleno = 3 };  // border only, filled interior
enum class Accion { pset = 3, preset = 2, xor_ = 4, or_ = 0, and_ = 1 };

struct Punto {
    int x = 0, y = 0;
};

struct ConfiguracionVideo {
    int pixeles_x, pixeles_y, columnas, filas, colores, bits_por_pixel, paginas, modo, memoria_kb;
};

class Grafico {
  public:
    explicit Grafico(Maquina& m) : m_(m) {}

    // 18 or -1 (the start-up mode); clears the screen and homes the cursor.
    // Returns non-zero on success, 0 on failure (any other mode number, or a
    // restore told to fail by the bench).
    int poner_modo(int numero);
    void configuracion(ConfiguracionVideo& cv) const;
    long poner_fondo(long color);
    int poner_color(int indice);  // returns the previous colour
    int color() const { return color_; }

    Punto mover_a(int x, int y);  // returns the previous position
    Punto posicion() const { return pos_; }
    void linea_a(int x, int y);  // both ends included; the position moves to (x, y)
    void rectangulo(Relleno r, int x1, int y1, int x2, int y2);
    void elipse(Relleno r, int x1, int y1, int x2, int y2);
    void arco(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void pixel(int x, int y);

    // Images: 4 bytes of header (width and height, 16 bits each, little-endian)
    // and then each row packed two pixels a byte, the left one in the high nibble.
    // The bytes of the image of a rectangle (corners in any order).
    static std::int64_t tamano_imagen(int x1, int y1, int x2, int y2);
    // Captures the rectangle into `destino`; writes nothing past its end.
    void capturar(int x1, int y1, int x2, int y2, std::span<std::uint8_t> destino);
    // Draws an image with its top left at (x, y); nothing unless it fits whole.
    void poner_imagen(int x, int y, std::span<const std::uint8_t> imagen, Accion a);

    int poner_color_texto(int indice);  // returns the previous text colour
    int color_texto() const { return color_texto_; }
    void posicion_texto(int fila, int columna);   // from 1, clamped to the screen
    void escribir_texto(std::string_view bytes);  // cells painted whole, glyph on black

    int registrar_fuentes(std::string_view patron);
    int elegir_fuente(std::string_view opciones);
    void escribir_gtexto(std::string_view texto);  // at the position, which moves right
    void liberar_fuentes();
    Fuentes& fuentes() { return fuentes_; }

  private:
    Maquina& m_;
    int color_ = 15;
    int color_texto_ = 15;
    Punto pos_{};
    Fuentes fuentes_;
};

}  // namespace plataforma
