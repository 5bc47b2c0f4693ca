// The display's connection, for a window on an X display: a wait for the
// window's next event that looks at the connection once before it sleeps and
// not at all when nothing came. (SDL's own wait, and each SDL_PumpEvents,
// read the connection again and again: some twenty system calls for each
// blink of the cursor at a prompt.)
#pragma once

#include <SDL.h>

#include <memory>

namespace plataforma::sdl {

class ConexionX11 {
  public:
    // Null where the window is not on an X display.
    static std::unique_ptr<ConexionX11> abrir(SDL_Window* ventana);
    ~ConexionX11();
    ConexionX11(const ConexionX11&) = delete;
    ConexionX11& operator=(const ConexionX11&) = delete;

    // Hands the requests made so far to the server, then sleeps until the
    // server sends something or `ms` pass (or a signal comes). Returns
    // whether anything came (or was already there, unread): only then has
    // SDL anything new to take from the connection.
    bool esperar(int ms);

  private:
    struct Datos;
    explicit ConexionX11(std::unique_ptr<Datos> d);
    std::unique_ptr<Datos> d_;
};

}  // namespace plataforma::sdl
