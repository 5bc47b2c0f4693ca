#include "plataforma/sdl/conexion_x11.hpp"

#if QUIMPO_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#endif

namespace plataforma::sdl {

#if QUIMPO_X11

struct ConexionX11::Datos {
    Display* pantalla = nullptr;
};

std::unique_ptr<ConexionX11> ConexionX11::abrir(SDL_Window* ventana) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(ventana, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto d = std::make_unique<Datos>();
    d->pantalla = info.info.x11.display;
    return std::unique_ptr<ConexionX11>(new ConexionX11(std::move(d)));
}

bool ConexionX11::esperar(int ms) {
    Display* p = d_->pantalla;
    // Flushes, reads what the socket has, and takes every event Xlib has
    // read already into its queue (from the socket, or with a reply).
    if (XEventsQueued(p, QueuedAfterFlush) > 0) return true;
    pollfd f{ConnectionNumber(p), POLLIN, 0};
    return poll(&f, 1, ms) != 0;  // an error or a signal: look, to be safe
}

#else  // no X

struct ConexionX11::Datos {};
std::unique_ptr<ConexionX11> ConexionX11::abrir(SDL_Window*) {
    return nullptr;
}
bool ConexionX11::esperar(int) {
    return true;
}

#endif

ConexionX11::ConexionX11(std::unique_ptr<Datos> d) : d_(std::move(d)) {}
ConexionX11::~ConexionX11() = default;

}  // namespace plataforma::sdl
