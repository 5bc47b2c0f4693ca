// The DOS console on the emulated PC. Output goes through the BIOS teletype
// (the one cursor, wrapping at the end of a row, scrolling at the bottom) with
// the ANSI driver's cursor positioning in front of it; input is DOS's line
// editor over the keyboard's type-ahead buffer.
#include "plataforma/maquina/consola.hpp"

#include <algorithm>

#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::size_t largo_escape = 32;  // parameter bytes kept of one sequence

// A function or cursor key: 0, or 0xE0 with a scan code (0xE0 with none is
// the character alpha typed as such).
bool extendida(const Tecla& t) {
    return t.ascii == 0 || (t.ascii == 0xE0 && t.exploracion != 0);
}

}  // namespace

void Consola::poner_cursor(int fila, int columna) {
    fila_ = std::clamp(fila, 0, m_.video.filas() - 1);
    columna_ = std::clamp(columna, 0, Video::columnas - 1);
}

void Consola::inicio() {
    fila_ = columna_ = 0;
    en_escape_ = corchete_ = false;
    escape_.clear();
}

void Consola::avanzar_linea() {
    columna_ = 0;
    if (++fila_ >= m_.video.filas()) {
        m_.video.desplazar_arriba();
        fila_ = m_.video.filas() - 1;
    }
}

void Consola::celda(std::uint8_t b, std::uint8_t color, bool ajustar_ya) {
    if (columna_ >= Video::columnas) avanzar_linea();
    m_.video.pintar_celda(fila_, columna_, b, color);
    if (++columna_ >= Video::columnas && ajustar_ya) avanzar_linea();
}

void Consola::escribir(std::string_view bytes) {
    for (char ch : bytes) poner(std::uint8_t(ch));
    m_.reloj.gastar_llamada();
    m_.sincronizar();
}

void Consola::poner(std::uint8_t b) {
    if (en_escape_) {
        if (b == esc) {  // a new sequence starts over the unfinished one
            escape_.clear();
            corchete_ = false;
            return;
        }
        if (b < 0x20 || b >= 0x7F) {
            // Not part of any sequence: the sequence is dropped and the byte
            // acts as it always does.
            en_escape_ = corchete_ = false;
            escape_.clear();
        } else if (!corchete_) {
            if (b == '[')
                corchete_ = true;
            else if (b >= 0x30)  // ESC and one character
                en_escape_ = false;
            // 0x20-0x2F: intermediate bytes, the final one is still to come
            return;
        } else {
            if (b >= 0x40) {
                terminar_escape(b);
            } else if (escape_.size() < largo_escape) {
                escape_.push_back(char(b));
            }
            return;
        }
    }
    switch (b) {
        case esc:
            en_escape_ = true;
            corchete_ = false;
            escape_.clear();
            break;
        case '\n':  // the C library's text mode writes CR LF
            avanzar_linea();
            break;
        case '\r':
            columna_ = 0;
            break;
        case '\t':  // DOS writes blanks up to the next tab stop
            do celda(' ', color_consola, true);
            while (columna_ % 8 != 0);
            break;
        case '\b':
            if (columna_ > 0) columna_ = std::min(columna_, Video::columnas) - 1;
            break;
        case 0x07:  // the bell: nothing is shown
            break;
        default:
            celda(b, color_consola, true);
    }
}

void Consola::terminar_escape(std::uint8_t final) {
    en_escape_ = corchete_ = false;
    const std::string parametros = std::move(escape_);
    escape_.clear();
    if (final != 'H' && final != 'f') return;  // any other sequence is swallowed
    if (parametros.find_first_not_of("0123456789;") != std::string::npos) return;
    int valores[2] = {0, 0};
    int n = 0;
    for (char ch : parametros) {
        if (ch == ';') {
            if (++n >= 2) break;
        } else {
            valores[n] = std::min(valores[n] * 10 + (ch - '0'), 9999);
        }
    }
    // Rows and columns from 1; a missing or zero number means 1.
    poner_cursor(std::max(valores[0], 1) - 1, std::max(valores[1], 1) - 1);
}

void Consola::escribir_celdas(std::string_view bytes, std::uint8_t color) {
    for (char ch : bytes) {
        if (ch == '\n')
            avanzar_linea();
        else
            celda(std::uint8_t(ch), color, false);
    }
}

Tecla Consola::leer_tecla() {
    m_.esperar_tecla();
    return m_.teclado.sacar();
}

int Consola::leer_caracter() {
    if (leido_ >= entrada_.size()) leer_linea();
    return std::uint8_t(entrada_[leido_++]);
}

void Consola::devolver_caracter(int c) {
    if (c < 0) return;
    if (leido_ > 0)
        entrada_[--leido_] = char(c);
    else
        entrada_.insert(entrada_.begin(), char(c));
}

void Consola::descartar_entrada() {
    entrada_.clear();
    leido_ = 0;
}

void Consola::leer_linea() {
    leyendo_ = true;
    entrada_.clear();
    leido_ = 0;
    // The cells that the echo of each character took (a tab takes up to the
    // next tab stop), so that erasing it blanks them all.
    std::string anchos;
    // Takes the last character back: the cursor goes back over its echo, up
    // to the end of the row above when the line had wrapped, blanking it.
    auto borrar = [&] {
        if (entrada_.empty()) return;
        entrada_.pop_back();
        for (int n = anchos.back(); n > 0; --n) {
            if (columna_ > 0) {
                columna_ = std::min(columna_, Video::columnas) - 1;
            } else if (fila_ > 0) {
                --fila_;
                columna_ = Video::columnas - 1;
            }
            m_.video.pintar_celda(fila_, columna_, ' ', color_consola);
        }
        anchos.pop_back();
    };
    // Puts one character in the line and echoes it.
    auto poner_en_linea = [&](std::uint8_t b) {
        if (entrada_.size() >= largo_linea) return false;  // the line is full
        entrada_.push_back(char(b));
        int n = 0;
        if (b == '\t') {
            do {
                celda(' ', color_consola, true);
                ++n;
            } while (columna_ % 8 != 0);
        } else {
            celda(b, color_consola, true);
            n = 1;
        }
        anchos.push_back(char(n));
        return true;
    };
    for (;;) {
        const Tecla t = leer_tecla();
        if (extendida(t)) {
            // The template, the line typed before: F1 copies its next
            // character (the one under the length of this line), F3 all the
            // rest of it. The left arrow erases as Backspace does; the other
            // function and cursor keys do nothing here.
            if (t.exploracion == 0x3B && entrada_.size() < plantilla_.size()) {
                poner_en_linea(std::uint8_t(plantilla_[entrada_.size()]));
            } else if (t.exploracion == 0x3D) {
                while (entrada_.size() < plantilla_.size() &&
                       poner_en_linea(std::uint8_t(plantilla_[entrada_.size()]))) {
                }
            } else if (t.exploracion == 0x4B) {
                borrar();
            }
            continue;
        }
        const std::uint8_t b = t.ascii;
        if (b == '\r') break;
        if (b == '\b') {
            borrar();
        } else if (b == esc) {
            // The line is cancelled: a backslash, then the start of the next
            // row, where the line begins again empty.
            celda('\\', color_consola, true);
            avanzar_linea();
            entrada_.clear();
            anchos.clear();
        } else if (b == '\t' || (b >= 0x20 && b != 0x7F)) {
            poner_en_linea(b);
        }  // other control keys are ignored
    }
    leyendo_ = false;
    plantilla_ = entrada_;
    avanzar_linea();  // Enter echoes CR LF
    entrada_.push_back('\n');
    m_.sincronizar();
}

int Consola::getch() {
    if (segunda_ >= 0) {
        const int c = segunda_;
        segunda_ = -1;
        return c;
    }
    const Tecla t = leer_tecla();
    if (extendida(t)) segunda_ = t.exploracion;
    return t.ascii;
}

}  // namespace plataforma
