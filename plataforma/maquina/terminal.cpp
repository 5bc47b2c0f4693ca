#include "plataforma/maquina/terminal.hpp"

#include <cerrno>

#include <unistd.h>

namespace plataforma::terminal {

namespace {

void todo(int fd, std::string_view texto) {
    while (!texto.empty()) {
        const ssize_t n = ::write(fd, texto.data(), texto.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        texto.remove_prefix(std::size_t(n));
    }
}

}  // namespace

void borrar() {
    if (::isatty(STDOUT_FILENO)) todo(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

void escribir(std::string_view texto) {
    todo(STDOUT_FILENO, texto);
}

void error(std::string_view texto) {
    todo(STDERR_FILENO, texto);
}

bool entrada_es_terminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

std::optional<std::string> leer_linea() {
    // A byte at a time: nothing beyond the line is taken from the input.
    std::string linea;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (linea.empty()) return std::nullopt;
            return linea;
        }
        if (c == '\n') return linea;
        if (linea.size() < 4096) linea += c;
    }
}

}  // namespace plataforma::terminal
