// The window's pixels in memory shared with the X server, for a window on an
// X display: what changed is put on screen with one request a rectangle and
// the program goes on at once. (SDL's own window surface waits for the
// server's answer after every update: a second wake-up for each cursor blink
// and each frame of a match.)
#pragma once

#include <SDL.h>

#include <memory>

#include "plataforma/sdl/conexion_x11.hpp"

namespace plataforma::sdl {

class LienzoX11 {
  public:
    // Null where it cannot be had: a server without shared memory or on
    // another machine, a window whose pixels are not 32 bits. The window then
    // uses SDL's own surface.
    static std::unique_ptr<LienzoX11> abrir(SDL_Window* ventana, const ConexionX11& x);
    ~LienzoX11();
    LienzoX11(const LienzoX11&) = delete;
    LienzoX11& operator=(const LienzoX11&) = delete;

    // The pixels, as big as the window is now (made again when its size
    // changed: then `nuevo` is set, and all of it must be painted). Null if
    // the server refused a new one.
    SDL_Surface* superficie(bool& nuevo);
    // Puts these rectangles of the pixels on the window, and hands the
    // requests to the server without waiting for it.
    void enviar(const SDL_Rect* rects, int n);
    void enviar_todo();

  private:
    struct Datos;
    explicit LienzoX11(std::unique_ptr<Datos> d);
    bool crear(int w, int h);
    void soltar();
    std::unique_ptr<Datos> d_;
};

}  // namespace plataforma::sdl
