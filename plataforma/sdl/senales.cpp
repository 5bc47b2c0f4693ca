/*
 * Turns SIGINT and SIGTERM into an SDL quit event. The handler raises a flag and writes a byte to
 * a pipe; a thread blocked on the other end pushes the event. Pipe and saved handlers are shared
 * by the whole process, so only one Senales may live at a time.
 */
#include "plataforma/sdl/senales.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace plataforma::sdl {

namespace {

std::atomic<bool> recibida{false};
int tubo[2] = {-1, -1};  // the handler writes a byte, the watcher reads it
struct sigaction anterior_int, anterior_term;

extern "C" void al_recibir(int) {
    // The handler may interrupt code that is about to read errno.
    const int guardado = errno;
    recibida.store(true);
    if (tubo[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = write(tubo[1], &c, 1);
    }
    errno = guardado;
}

}  // namespace

bool senal_recibida() {
    return recibida.load();
}

Senales::Senales() {
    // Without a pipe there is no thread, and a signal only raises the flag.
    if (pipe2(tubo, O_CLOEXEC) != 0) tubo[0] = tubo[1] = -1;
    if (tubo[0] >= 0) {
        vigia_ = std::thread([this] {
            for (;;) {
                char c;
                const ssize_t n = read(tubo[0], &c, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0 || fin_.load()) return;
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
    }
    struct sigaction sa {};
    sa.sa_handler = al_recibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &anterior_int);
    sigaction(SIGTERM, &sa, &anterior_term);
}

Senales::~Senales() {
    sigaction(SIGINT, &anterior_int, nullptr);
    sigaction(SIGTERM, &anterior_term, nullptr);
    if (vigia_.joinable()) {
        // Raised before the byte is written, so the woken thread ends instead of pushing a quit.
        fin_.store(true);
        const char c = 0;
        [[maybe_unused]] const ssize_t n = write(tubo[1], &c, 1);
        vigia_.join();
    }
    for (int& f : tubo) {
        if (f >= 0) close(f);
        f = -1;
    }
}

}  // namespace plataforma::sdl
