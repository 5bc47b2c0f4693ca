/*
 * Turns graphics library calls into work on the machine's video, console and fonts. The pen
 * position, the drawing colour and the text colour are kept here between calls, and their setters
 * hand back the old value so that a caller can restore it. Text cells go through the console's
 * cursor, while graphic text starts at the pen.
 */
#include "plataforma/grafico.hpp"

#include "plataforma/maquina.hpp"

namespace plataforma {

int Grafico::poner_modo(int numero) {
    if (numero == Video::modo_inicial && m_.opciones.fallar_restauracion) return 0;
    if (!m_.video.poner_modo(numero)) return 0;
    // Only after a successful mode set: on failure the console keeps its cursor.
    m_.consola.inicio();
    return 1;
}
void Grafico::configuracion(ConfiguracionVideo& cv) const {
    cv = {Video::ancho, m_.video.alto(), Video::columnas, m_.video.filas(), 16, 4, 1,
          m_.video.grafico() ? Video::modo_vga : 3, 256};
}
long Grafico::poner_fondo(long color) {
    m_.video.poner_fondo(int(color));
    return 0;
}
int Grafico::poner_color(int indice) {
    int antes = color_;
    // Only the low four bits count: 17 selects 1, and -1 selects 15.
    color_ = indice & 15;
    return antes;
}
Punto Grafico::mover_a(int x, int y) {
    Punto antes = pos_;
    pos_ = {x, y};
    return antes;
}
void Grafico::linea_a(int x, int y) { pos_ = {x, y}; }
void Grafico::rectangulo(Relleno, int, int, int, int) {}
void Grafico::elipse(Relleno, int, int, int, int) {}
void Grafico::arco(int, int, int, int, int, int, int, int) {}
void Grafico::pixel(int x, int y) {
    if (m_.video.grafico()) m_.video.poner_pixel(x, y, std::uint8_t(color_));
}
std::int32_t Grafico::tamano_imagen(int x1, int y1, int x2, int y2) {
    const int an = (x2 > x1 ? x2 - x1 : x1 - x2) + 1;
    const int al = (y2 > y1 ? y2 - y1 : y1 - y2) + 1;
    // Four fixed bytes plus two pixels per byte, odd widths rounded up: corners (0,0) and (8,4)
    // make 9 by 5, so 4 + 5 * 5 = 29.
    return 4 + std::int32_t((an + 1) / 2) * al;
}
void Grafico::capturar(int, int, int, int, std::span<std::uint8_t>) {}
void Grafico::poner_imagen(int, int, std::span<const std::uint8_t>, Accion) {}
int Grafico::poner_color_texto(int indice) {
    int antes = color_texto_;
    color_texto_ = indice & 15;
    return antes;
}
// Callers count from 1, the console from 0.
void Grafico::posicion_texto(int fila, int columna) { m_.consola.poner_cursor(fila - 1, columna - 1); }
void Grafico::escribir_texto(std::string_view bytes) {
    m_.consola.escribir_celdas(bytes, std::uint8_t(color_texto_));
}
int Grafico::registrar_fuentes(std::string_view patron) {
    return fuentes_.registrar(m_.opciones.carpeta, patron);
}
int Grafico::elegir_fuente(std::string_view opciones) { return fuentes_.elegir(opciones); }
void Grafico::escribir_gtexto(std::string_view texto) {
    if (!m_.video.grafico()) return;
    // The pen moves on by the width drawn, so the next text continues there.
    pos_.x += fuentes_.dibujar(m_.video, pos_.x, pos_.y, std::uint8_t(color_), texto);
}
void Grafico::liberar_fuentes() { fuentes_.liberar(); }

}  // namespace plataforma
