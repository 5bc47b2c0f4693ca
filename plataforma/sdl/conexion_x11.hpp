// The X display's connection under an SDL window, where the window is on X:
// what the window's own pixels are sent over (lienzo_x11), and a wait for the
// window's next event that looks at the connection once before it sleeps and
// not at all when nothing came. (SDL's own wait, and each SDL_PumpEvents,
// read the connection again and again: some twenty system calls for each
// blink of the cursor at a prompt.)
#pragma once

#include <SDL.h>

#include <optional>

struct _XDisplay;  // Xlib's Display

namespace plataforma::sdl {

class ConexionX11 {
  public:
    // None where the window is not on an X display.
    static std::optional<ConexionX11> de(SDL_Window* ventana);

    _XDisplay* pantalla() const { return pantalla_; }
    unsigned long ventana() const { return ventana_; }  // the window's X id

    // Hands the requests made so far to the server, then sleeps until the
    // server sends something or `ms` pass (or a signal comes). Returns
    // whether anything came (or was already there, unread): only then has
    // SDL anything new to take from the connection.
    bool esperar(int ms) const;
    // Whether anything waits to be taken: events Xlib has read already into
    // its queue (with a reply, or while it flushed), or bytes on the
    // connection. One poll of the socket, and no read: SDL's pump, with
    // nothing there, reads the connection and fails, flushing first.
    bool hay_algo() const;

    // Where the pointer is now, in the window's coordinates (outside it too:
    // negative, or past its size). False when the server cannot tell.
    bool puntero(int& x, int& y) const;

  private:
    _XDisplay* pantalla_ = nullptr;
    unsigned long ventana_ = 0;
};

}  // namespace plataforma::sdl
