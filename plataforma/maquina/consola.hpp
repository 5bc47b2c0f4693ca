// The DOS console: output at the cursor (the BIOS's one cursor, shared with the
// graphics library's text position), the line-buffered standard input with the
// DOS line editor, and the raw key read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plataforma/maquina/teclado.hpp"
#include "plataforma/maquina/video.hpp"

namespace plataforma {

class Maquina;

class Consola {
  public:
    static constexpr int color_consola = 7;          // light grey, as DOS writes
    static constexpr std::size_t largo_linea = 127;  // characters a typed line holds

    explicit Consola(Maquina& m) : m_(m) {}

    // The cursor, rows and columns counted from 0. After a cell written into
    // the last column by escribir_celdas the cursor stays there until the next
    // character, which goes on at the start of the next row.
    int fila() const { return fila_; }
    int columna() const { return columna_ < Video::columnas ? columna_ : Video::columnas - 1; }
    // Moves the cursor, clamped to the screen of the current mode.
    void poner_cursor(int fila, int columna);

    // Console output (the C library's formatted output lands here): control
    // characters \n \r \t \b act, ANSI cursor sequences ESC[r;cH / ESC[r;cf move
    // the cursor, other escape sequences are swallowed; text wraps at column 80
    // and the screen scrolls at the bottom row.
    void escribir(std::string_view bytes);
    // Paints text cells from the cursor in `color` (the graphics library's
    // _outtext): every byte is a glyph but \n, which starts the next row. Text
    // past column 80 goes on at column 1 of the next row; the screen scrolls
    // when that row is below the last.
    void escribir_celdas(std::string_view bytes, std::uint8_t color);
    // Screen cleared (by a mode set or "cls"): the cursor goes home, and any
    // half-read escape sequence is forgotten.
    void inicio();

    // Standard input: the next byte, reading (and echoing) a whole line from the
    // keyboard when the buffer is empty. A line ends with '\n'. The line editor
    // is DOS's: characters are echoed at the cursor, a tab is kept and echoed
    // up to the next tab stop, Backspace and the left arrow take the last one
    // back, Escape cancels the line (a backslash, and the line starts again
    // empty on the next row), F1 and F3 copy one character and the rest of the
    // line typed before (the template), Enter ends the line; at most
    // largo_linea characters, other control and extended keys are ignored.
    int leer_caracter();
    // A line is being typed (the program waits in the line editor).
    bool leyendo_linea() const { return leyendo_; }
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
    Tecla leer_tecla();
    // One byte of console output, control characters and escape sequences acted on.
    void poner(std::uint8_t b);
    // One cell painted at the cursor, which moves on (wrapping at once, as the
    // BIOS teletype does, when `ajustar_ya`; else at the next character).
    void celda(std::uint8_t b, std::uint8_t color, bool ajustar_ya);
    void terminar_escape(std::uint8_t final);

    Maquina& m_;
    int fila_ = 0, columna_ = 0;  // columna_ is Video::columnas while a wrap is owed
    std::string escape_;          // the parameters of an escape sequence being collected
    bool en_escape_ = false;
    bool corchete_ = false;  // the sequence has its "[" (a control sequence)
    std::string entrada_;
    std::size_t leido_ = 0;
    std::string plantilla_;  // the last line typed, without its Enter
    int segunda_ = -1;       // scan code owed by getch after a 0 / 0xE0
    bool leyendo_ = false;   // inside leer_linea
};

}  // namespace plataforma
