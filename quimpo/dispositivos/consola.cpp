#include "quimpo/dispositivos/consola.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "plataforma/maquina/maquina.hpp"

namespace quimpo {

using plataforma::maquina;

std::int16_t getch() {
    return std::int16_t(maquina().consola.getch());
}

std::int16_t printf(const char* formato, ...) {
    va_list a, b;
    va_start(a, formato);
    va_copy(b, a);
    const int n = std::vsnprintf(nullptr, 0, formato, a);
    va_end(a);
    if (n < 0) {
        va_end(b);
        return -1;
    }
    std::vector<char> texto(std::size_t(n) + 1);
    std::vsnprintf(texto.data(), texto.size(), formato, b);
    va_end(b);
    maquina().consola.escribir({texto.data(), std::size_t(n)});
    return std::int16_t(n);
}

namespace {

bool blanco(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool cifra(int c) {
    return c >= '0' && c <= '9';
}

// The standard input as the conversions see it: one byte at a time, with a
// look at the next one. Reading past the end of the typed line waits for the
// next line, as the console always does: there is no end of file.
struct Entrada {
    plataforma::Consola& c;
    int tomar() { return c.leer_caracter(); }
    int mirar() {
        const int ch = c.leer_caracter();
        c.devolver_caracter(ch);
        return ch;
    }
    void devolver(int ch) { c.devolver_caracter(ch); }
    void saltar_blancos() {
        while (blanco(mirar())) tomar();
    }
};

}  // namespace

std::int16_t scanf(const char* formato, ...) {
    va_list a;
    va_start(a, formato);
    Entrada en{maquina().consola};
    std::int16_t asignados = 0;
    const char* f = formato;
    while (*f) {
        const auto fc = static_cast<unsigned char>(*f);
        if (blanco(fc)) {  // white space in the format: any amount in the input
            while (blanco(static_cast<unsigned char>(*f))) ++f;
            en.saltar_blancos();
            continue;
        }
        if (fc != '%' || f[1] == '%') {  // a character that must come next
            if (fc == '%') {
                ++f;
                en.saltar_blancos();
            }
            if (en.mirar() != fc) break;
            en.tomar();
            ++f;
            continue;
        }
        ++f;
        const bool suprimir = *f == '*';
        if (suprimir) ++f;
        int ancho = 0;  // 0: no limit
        while (cifra(*f)) ancho = std::min(ancho * 10 + (*f++ - '0'), 10000);
        if (*f == 'h') ++f;  // the game's int is 16 bits: %d and %hd are alike
        const char conversion = *f;
        if (conversion == '\0') break;
        ++f;
        if (conversion == 'd') {
            en.saltar_blancos();
            int usados = 0;
            const auto cabe = [&] { return ancho == 0 || usados < ancho; };
            int signo = 0;
            if (en.mirar() == '-' || en.mirar() == '+') {
                signo = en.tomar();
                ++usados;
            }
            if (!cabe() || !cifra(en.mirar())) {  // no number: the input stays as it was
                if (signo) en.devolver(signo);
                break;
            }
            // Sixteen-bit arithmetic, as the machine's library did it: a number
            // too big for an int comes out wrapped around.
            std::uint16_t v = 0;
            while (cabe() && cifra(en.mirar())) {
                v = std::uint16_t(v * 10u + unsigned(en.tomar() - '0'));
                ++usados;
            }
            if (signo == '-') v = std::uint16_t(0u - v);
            if (!suprimir) {
                *va_arg(a, std::int16_t*) = std::int16_t(v);
                ++asignados;
            }
        } else if (conversion == 's') {
            // One word: up to the next white space or the room of the field;
            // the rest of a longer word stays for the next read.
            en.saltar_blancos();
            char* destino = suprimir ? nullptr : va_arg(a, char*);
            int n = 0;
            while ((ancho == 0 || n < ancho) && !blanco(en.mirar())) {
                const char ch = char(en.tomar());
                if (destino) destino[n] = ch;
                ++n;
            }
            if (destino) {
                destino[n] = '\0';
                ++asignados;
            }
        } else if (conversion == 'c') {
            char* destino = suprimir ? nullptr : va_arg(a, char*);
            for (int n = 0; n < (ancho == 0 ? 1 : ancho); ++n) {
                const char ch = char(en.tomar());
                if (destino) destino[n] = ch;
            }
            if (destino) ++asignados;
        } else {
            break;  // a conversion the game does not use
        }
    }
    va_end(a);
    return asignados;
}

void descarta_entrada() {
    maquina().consola.descartar_entrada();
}

std::int16_t system(const char* orden) {
    if (orden == nullptr) return 1;  // asked whether there is an interpreter: there is
    return std::int16_t(maquina().interprete.ejecutar(orden));
}

void exit(std::int16_t estado) {
    maquina().salir(estado);
}

}  // namespace quimpo
