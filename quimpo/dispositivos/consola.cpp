#include "quimpo/dispositivos/consola.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "plataforma/maquina.hpp"

namespace quimpo {

using plataforma::maquina;

std::int16_t getch() { return std::int16_t(maquina().consola.getch()); }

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

std::int16_t scanf(const char*, ...) { return 0; }

void descarta_entrada() { maquina().consola.descartar_entrada(); }

std::int16_t system(const char* orden) { return std::int16_t(maquina().interprete.ejecutar(orden)); }

void exit(std::int16_t estado) { maquina().salir(estado); }

}  // namespace quimpo
