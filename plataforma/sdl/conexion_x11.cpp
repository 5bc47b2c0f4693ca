#include "plataforma/sdl/conexion_x11.hpp"

#if QUIMPO_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#endif

namespace plataforma::sdl {

#if QUIMPO_X11

std::optional<ConexionX11> ConexionX11::de(SDL_Window* ventana) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(ventana, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    ConexionX11 c;
    c.pantalla_ = info.info.x11.display;
    c.ventana_ = info.info.x11.window;
    return c;
}

bool ConexionX11::esperar(int ms) const {
    // Flushes, reads what the socket has, and takes every event Xlib has
    // read already into its queue (from the socket, or with a reply).
    if (XEventsQueued(pantalla_, QueuedAfterFlush) > 0) return true;
    pollfd f{ConnectionNumber(pantalla_), POLLIN, 0};
    return poll(&f, 1, ms) != 0;  // an error or a signal: look, to be safe
}

bool ConexionX11::hay_algo() const {
    if (XEventsQueued(pantalla_, QueuedAlready) > 0) return true;
    pollfd f{ConnectionNumber(pantalla_), POLLIN, 0};
    return poll(&f, 1, 0) != 0;  // an error or a signal: look, to be safe
}

bool ConexionX11::puntero(int& x, int& y) const {
    Window raiz = 0, hija = 0;
    int rx = 0, ry = 0;
    unsigned botones = 0;
    return XQueryPointer(pantalla_, ventana_, &raiz, &hija, &rx, &ry, &x, &y, &botones) != 0;
}

#else  // no X

std::optional<ConexionX11> ConexionX11::de(SDL_Window*) {
    return std::nullopt;
}
bool ConexionX11::esperar(int) const {
    return true;
}
bool ConexionX11::hay_algo() const {
    return true;
}
bool ConexionX11::puntero(int&, int&) const {
    return false;
}

#endif

}  // namespace plataforma::sdl
