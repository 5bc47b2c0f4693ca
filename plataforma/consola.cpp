/*
 * Paints bytes as screen cells from the cursor on, and builds line input out of single keys.
 * leer_caracter hands out entrada_ from leido_ on and, once that is used up, has leer_linea refill
 * it through getch until Enter.
 */
#include "plataforma/consola.hpp"

#include "plataforma/maquina.hpp"

namespace plataforma {

void Consola::poner_cursor(int fila, int columna) {
    fila_ = fila;
    columna_ = columna;
}
void Consola::inicio() {
    fila_ = columna_ = 0;
    en_escape_ = false;
    escape_.clear();
}
void Consola::escribir(std::string_view bytes) { escribir_celdas(bytes, color_consola); }
void Consola::escribir_celdas(std::string_view bytes, std::uint8_t color) {
    for (char ch : bytes) {
        m_.video.pintar_celda(fila_, columna_, std::uint8_t(ch), color);
        if (++columna_ >= Video::columnas) avanzar_linea();
    }
}
void Consola::avanzar_linea() {
    columna_ = 0;
    if (++fila_ >= m_.video.filas()) {
        m_.video.desplazar_arriba();
        fila_ = m_.video.filas() - 1;
    }
}
int Consola::leer_caracter() {
    if (leido_ >= entrada_.size()) leer_linea();
    // The cast keeps bytes above 127 from coming out negative.
    return std::uint8_t(entrada_[leido_++]);
}
void Consola::devolver_caracter(int) {
    // Only steps back in the buffer, so the byte returned is the one stored there, whatever the
    // argument.
    if (leido_ > 0) --leido_;
}
void Consola::descartar_entrada() {
    entrada_.clear();
    leido_ = 0;
}
void Consola::leer_linea() {
    entrada_.clear();
    leido_ = 0;
    for (;;) {
        int c = getch();
        if (c == 13) break;
        entrada_.push_back(char(c));
    }
    // Even an empty line leaves this one byte for leer_caracter to index.
    entrada_.push_back('\n');
}
int Consola::getch() {
    if (segunda_ >= 0) {
        int c = segunda_;
        segunda_ = -1;
        return c;
    }
    m_.esperar_tecla();
    Tecla t = m_.teclado.sacar();
    if (t.ascii == 0 || t.ascii == 0xE0) segunda_ = t.exploracion;
    return t.ascii;
}

}  // namespace plataforma
