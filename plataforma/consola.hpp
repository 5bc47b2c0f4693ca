// The DOS console: output at the cursor (the BIOS's one cursor, shared with the
// graphics library's text position), the line-buffered standard input with the
// DOS line editor, and the raw key read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plataforma {

class Maquina;

class Consola {
public:
    static constexpr int color_consola = 7;  // light grey, as DOS writes
    static constexpr std::size_t largo_linea = 127;  // characters a typed line holds

    explicit Consola(Maquina& m) : m_(m) {}

    // The cursor, rows and columns counted from 0.
    int fila() const { return fila_; }
    int columna() const { return columna_; }
    void poner_cursor(int fila, int columna);

    // Console output (the C library's formatted output lands here): control
    // characters \n \r \t \b act, ANSI cursor sequences ESC[r;cH / ESC[r;cf move
    // the cursor, other escape sequences are swallowed; text wraps at column 80
    // and the screen scrolls at the bottom row.
    void escribir(std::string_view bytes);
    // Paints text cells from the cursor in `color` (the graphics library's
    // _outtext): every byte is a glyph but \n, which starts the next row.
    void escribir_celdas(std::string_view bytes, std::uint8_t color);
    // Screen cleared (by a mode set or "cls"): the cursor goes home, and any
    // half-read escape sequence is forgotten.
    void inicio();

    // Standard input: the next byte, reading (and echoing) a whole line from the
    // keyboard when the buffer is empty. A line ends with '\n'.
    int leer_caracter();
    // Puts the last byte read back (C's ungetc).
    void devolver_caracter(int c);
    // Drops whatever typed input is waiting in the line buffer.
    void descartar_entrada();
    // What the line buffer holds now (for tests).
    std::string_view pendiente() const { return std::string_view(entrada_).substr(leido_); }

    // One key from the keyboard, no echo, not through the line buffer. Function
    // and cursor keys give 0 (or 0xE0) first and their scan code on the next call.
    int getch();

private:
    void avanzar_linea();
    void leer_linea();

    Maquina& m_;
    int fila_ = 0, columna_ = 0;
    std::string escape_;  // an escape sequence being collected
    bool en_escape_ = false;
    std::string entrada_;
    std::size_t leido_ = 0;
    int segunda_ = -1;  // scan code owed by getch after a 0 / 0xE0
};

}  // namespace plataforma
