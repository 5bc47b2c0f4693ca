/*
 * Turns the game's graphics calls into calls on the current machine's graphics device and narrows
 * the results to the game's 16-bit and 32-bit types. Nothing is remembered here: a mode, colour,
 * position or font set by one call and used by a later one lives in the machine. Images pass
 * through the machine's heap: a caller takes the size from _imagesize, reserves it with _fmalloc,
 * fills the block with _getimage, draws it with _putimage and gives it back with _ffree.
 */
#include "quimpo/dispositivos/grafico.hpp"

#include <cstring>

#include "plataforma/maquina/maquina.hpp"

namespace quimpo {

using plataforma::maquina;

namespace {
// Looked up again on every call, not kept, because en_terminal can make another machine current
// for a while.
plataforma::Grafico& g() {
    return maquina().grafico;
}
}  // namespace

std::int16_t _setvideomode(std::int16_t modo) {
    return std::int16_t(g().poner_modo(modo));
}

void _getvideoconfig(configuracion_video* cv) {
    // Zeroed first, so a field the device leaves alone reads 0. The list below fills *cv by
    // position and must follow the field order of configuracion_video.
    plataforma::ConfiguracionVideo c{};
    g().configuracion(c);
    *cv = {std::int16_t(c.pixeles_x), std::int16_t(c.pixeles_y), std::int16_t(c.columnas),
           std::int16_t(c.filas),     std::int16_t(c.colores),   std::int16_t(c.bits_por_pixel),
           std::int16_t(c.paginas),   std::int16_t(c.modo),      std::int16_t(c.memoria_kb)};
}

std::int32_t _setbkcolor(std::int32_t color) {
    return std::int32_t(g().poner_fondo(color));
}
std::int16_t _setcolor(std::int16_t color) {
    return std::int16_t(g().poner_color(color));
}

coordenada_xy _moveto(std::int16_t x, std::int16_t y) {
    auto p = g().mover_a(x, y);
    return {std::int16_t(p.x), std::int16_t(p.y)};
}

std::int16_t _lineto(std::int16_t x, std::int16_t y) {
    g().linea_a(x, y);
    // A fixed 1, whatever the device did; the shapes below answer the same way.
    return 1;
}

std::int16_t _rectangle(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2) {
    g().rectangulo(plataforma::Relleno(control), x1, y1, x2, y2);
    return 1;
}

std::int16_t _ellipse(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                      std::int16_t y2) {
    g().elipse(plataforma::Relleno(control), x1, y1, x2, y2);
    return 1;
}

std::int16_t _arc(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4) {
    g().arco(x1, y1, x2, y2, x3, y3, x4, y4);
    return 1;
}

std::int16_t _setpixel(std::int16_t x, std::int16_t y) {
    g().pixel(x, y);
    return 0;
}

std::int32_t _imagesize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    // The library's long: 32 bits, and the game takes the low 16 of them.
    return std::int32_t(plataforma::Grafico::tamano_imagen(x1, y1, x2, y2));
}

// The bare pointer is resolved through the same heap that _fmalloc reserves from.
void _getimage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, char* imagen) {
    g().capturar(x1, y1, x2, y2, maquina().monton.bloque(imagen));
}

void _putimage(std::int16_t x, std::int16_t y, char* imagen, std::int16_t accion) {
    g().poner_imagen(x, y, maquina().monton.bloque(imagen), plataforma::Accion(accion));
}

std::int16_t _settextcolor(std::int16_t color) {
    return std::int16_t(g().poner_color_texto(color));
}
void _settextposition(std::int16_t fila, std::int16_t columna) {
    g().posicion_texto(fila, columna);
}
void _outtext(const char* texto) {
    g().escribir_texto(texto);
}

std::int16_t _registerfonts(const char* patron) {
    return std::int16_t(g().registrar_fuentes(patron));
}
std::int16_t _setfont(const char* opciones) {
    return std::int16_t(g().elegir_fuente(opciones));
}
void _outgtext(const char* texto) {
    g().escribir_gtexto(texto);
}
void _unregisterfonts() {
    g().liberar_fuentes();
}

// The count arrives already cut to 16 bits: an _imagesize of 70000 would reserve 4464 bytes.
char* _fmalloc(std::uint16_t bytes) {
    return static_cast<char*>(maquina().monton.reservar(bytes));
}
void _ffree(void* bloque) {
    maquina().monton.liberar(bloque);
}

}  // namespace quimpo
