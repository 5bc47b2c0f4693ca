// The graphics library as the game calls it: the PC library's operations under
// their own names, on the machine's graphics device. The game's int is 16 bits
// and its long 32 bits, as on the PC.
#pragma once

#include <cstdint>

namespace quimpo {

struct configuracion_video {
    std::int16_t pixeles_x, pixeles_y, columnas, filas, colores, bits_por_pixel, paginas, modo,
        memoria_kb;
};
struct coordenada_xy {
    std::int16_t x, y;
};

std::int16_t _setvideomode(std::int16_t modo);
void _getvideoconfig(configuracion_video* cv);
std::int32_t _setbkcolor(std::int32_t color);
std::int16_t _setcolor(std::int16_t color);
coordenada_xy _moveto(std::int16_t x, std::int16_t y);
std::int16_t _lineto(std::int16_t x, std::int16_t y);
std::int16_t _rectangle(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2);
std::int16_t _ellipse(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                      std::int16_t y2);
std::int16_t _arc(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4);
std::int16_t _setpixel(std::int16_t x, std::int16_t y);
std::int32_t _imagesize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void _getimage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, char* imagen);
void _putimage(std::int16_t x, std::int16_t y, char* imagen, std::int16_t accion);
std::int16_t _settextcolor(std::int16_t color);
void _settextposition(std::int16_t fila, std::int16_t columna);
void _outtext(const char* texto);
std::int16_t _registerfonts(const char* patron);
std::int16_t _setfont(const char* opciones);
void _outgtext(const char* texto);
void _unregisterfonts();

// The far heap. The size is a 16-bit count, as the PC's allocator takes it.
char* _fmalloc(std::uint16_t bytes);
void _ffree(void* bloque);

}  // namespace quimpo
