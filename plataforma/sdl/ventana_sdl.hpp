// The window: shows the machine's frames (the text cursor and the mouse
// driver's arrow drawn in them already), scaled to fill it with black bars
// around the 4:3 picture; keeps the last frame to paint again after a resize, and
// writes it out as an F12 screenshot.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/escritorio/ajustes.hpp"
#include "plataforma/maquina/cuadro.hpp"
#include "plataforma/sdl/lienzo_x11.hpp"

namespace plataforma::sdl {

// Where a 4:3 picture lies, centred with black bars, in an area of w x h.
SDL_Rect rectangulo_imagen(int w, int h);
// ... with the scale's rule: whole multiples of 640 x 480 only, unless the
// area is smaller than the screen, or the largest fit.
SDL_Rect rectangulo_imagen(int w, int h, const Escala& e);
// The window's size at start: N times the screen for a scale of N; else the
// size kept in the settings; else twice the screen when the desktop `util`
// has room for it, or the largest whole multiple (entera) or 4:3 fit
// (ajustada) in nine tenths of it. Never larger than `util` (the room the
// window may take: the usable desktop less the window's borders): a scale
// that does not fit gives the largest whole one that does (or the largest
// 4:3 fit, when not even 1 does), a size kept too large is cut down to it;
// then `aviso`, when given, gets a line saying so (else it is left as is).
SDL_Point tamano_inicial(const Ajustes& a, const SDL_Rect* util, std::string* aviso = nullptr);

class Ventana {
  public:
    // SDL's video must be up. On failure `error` says why and sdl() is null.
    // The size, the scale and full screen come from the settings.
    Ventana(std::string& error, const Ajustes& a);
    ~Ventana();
    Ventana(const Ventana&) = delete;
    Ventana& operator=(const Ventana&) = delete;

    SDL_Window* sdl() const { return ventana_; }
    // The X display's connection under the window, where it is on X.
    const std::optional<ConexionX11>& conexion() const { return conexion_; }
    // The last frame shown (a black text screen before the first).
    const Cuadro& cuadro() const { return cuadro_; }

    // Shows a frame: paints what changed and sends it to the display.
    void presentar(const Cuadro& c);
    // The window's size changed, or it went full screen: paint it all again.
    void repintar();
    // The window lost its pixels (exposed, shown again): send them again.
    void reenviar();
    void pantalla_completa();
    bool completa() const;
    // The labels the host draws over the picture, never into the screen (an
    // F12 screenshot has none): one in the middle (the pause), one in the top
    // right corner (the volume). Empty for none.
    void rotulos(const std::string& centro, const std::string& esquina);
    // Writes the last frame's screen (no cursor, no arrow) as the next free
    // quimpo-NNNN.png in `carpeta`.
    // false (and a line on stderr saying why) when it could not be saved
    bool captura(const std::filesystem::path& carpeta) const;
    // The system's own arrow: hidden while it is over the picture in the
    // graphics mode, where the game draws its cannon under the mouse.
    void cursor_del_sistema(bool sobre_la_imagen);
    // Where the picture lies in the window now.
    SDL_Rect imagen() const;

  private:
    // The window, of size `t`, made to fit the usable desktop `util` with its
    // borders once they are known; `t` and `aviso` as tamano_inicial leaves them.
    void caber(const Ajustes& a, const SDL_Rect& util, SDL_Point& t, std::string& aviso);
    // A rectangle of the screen's pixels (x0, y0 inclusive; x1, y1 exclusive).
    struct Zona {
        int x0, y0, x1, y1;
    };
    void pintar(bool todo);
    void pintar_zona(const Zona& z);
    // Where the picture is painted: the pixels shared with the X server; else
    // the window's own surface when it has 32 bits a pixel, else a 32-bit
    // copy of it that is blitted over.
    SDL_Surface* lienzo();
    // Sends the painted rectangles (all of the window for `todo`) to the display.
    void enviar(bool todo, const std::vector<SDL_Rect>& rects);
    // Draws the labels over the painted picture; their rectangles go into `rects`.
    void pintar_rotulos(SDL_Surface* s, std::vector<SDL_Rect>& rects) const;

    SDL_Window* ventana_ = nullptr;
    std::optional<ConexionX11> conexion_;  // none: not on X
    std::unique_ptr<LienzoX11> x11_;       // null: SDL's own surface
    SDL_Surface* sombra_ = nullptr;        // the 32-bit copy, for windows of another depth
    Cuadro cuadro_;                        // the frame the window shows
    bool repintar_ = true;                 // the whole window must be painted again
    // Where the picture lies in the window's surface, and which of its pixels
    // each screen column and row covers.
    SDL_Rect imagen_{};
    std::vector<int> columnas_, filas_;  // ancho + 1 and alto + 1 edges
    int cursor_sistema_ = -1;            // SDL_ShowCursor state set last
    Escala escala_;
    std::string rotulo_centro_, rotulo_esquina_;
};

}  // namespace plataforma::sdl
