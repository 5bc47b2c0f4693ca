/*
 * Runs a program on a machine with no window and gives it plain byte access to the standard
 * streams. ejecutar() builds a host on the steady clock that sleeps but delivers no events; the
 * writers share one loop that sees a text through partial writes.
 */
#include "plataforma/maquina/terminal.hpp"

#include <cerrno>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "plataforma/maquina/maquina.hpp"

namespace plataforma::terminal {

namespace {

// A signal only restarts the write; other errors drop the rest of the text silently.
void todo(int fd, std::string_view texto) {
    while (!texto.empty()) {
        const ssize_t n = ::write(fd, texto.data(), texto.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        texto.remove_prefix(std::size_t(n));
    }
}

// What a terminal program's machine runs on: the real clock, and no input
// but the terminal's, which the program reads itself.
class AnfitrionTerminal final : public Anfitrion {
  public:
    std::int64_t ahora_us() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void dormir_hasta(ColaEventos&, std::int64_t hasta_us) override {
        const std::int64_t falta = hasta_us - ahora_us();
        if (falta > 0) std::this_thread::sleep_for(std::chrono::microseconds(falta));
    }
    void esperar_entrada(ColaEventos&, std::int64_t) override {}
};

}  // namespace

int ejecutar(int (*programa)()) {
    // Declared before the machine, so that it is destroyed after it.
    AnfitrionTerminal anfitrion;
    Opciones o;
    o.terminal = true;
    Maquina m(anfitrion, o);
    return plataforma::ejecutar(m, programa);
}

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
            // An empty line returns an empty string, so nullopt means the end of input or a read
            // error. A last line with no newline is still returned.
            if (linea.empty()) return std::nullopt;
            return linea;
        }
        if (c == '\n') return linea;
        // Bytes past 4096 are read and dropped, so the next call starts on a new line.
        if (linea.size() < 4096) linea += c;
    }
}

}  // namespace plataforma::terminal
