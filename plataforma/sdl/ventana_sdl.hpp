// The window: shows the machine's frames, scaled to fill it with black bars
// around the 4:3 picture, with the text cursor and the mouse driver's arrow
// drawn over them; keeps the last frame to paint again after a resize, and
// writes it out as an F12 screenshot.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plataforma/cuadro.hpp"

namespace plataforma::sdl {

// Where a 4:3 picture lies, centred with black bars, in an area of w x h.
SDL_Rect rectangulo_imagen(int w, int h);

class Ventana {
  public:
    // SDL's video must be up. On failure `error` says why and sdl() is null.
    explicit Ventana(std::string& error);
    ~Ventana();
    Ventana(const Ventana&) = delete;
    Ventana& operator=(const Ventana&) = delete;

    SDL_Window* sdl() const { return ventana_; }
    // The last frame shown (a black text screen before the first).
    const Cuadro& cuadro() const { return cuadro_; }

    // Shows a frame: paints what changed and sends it to the display.
    void presentar(const Cuadro& c);
    // The window's size changed, or it went full screen: paint it all again.
    void repintar();
    // The window lost its pixels (exposed, shown again): send them again.
    void reenviar();
    void pantalla_completa();
    // Writes the last frame's screen (no cursor, no arrow) as the next free
    // quimpo-NNNN.png in `carpeta`.
    void captura(const std::filesystem::path& carpeta) const;
    // The system's own arrow: hidden while it is over the picture in the
    // graphics mode, where the game draws its cannon under the mouse.
    void cursor_del_sistema(bool sobre_la_imagen);
    // Where the picture lies in the window now.
    SDL_Rect imagen() const;

  private:
    // A rectangle of the screen's pixels (x0, y0 inclusive; x1, y1 exclusive).
    struct Zona {
        int x0, y0, x1, y1;
    };
    void pintar(bool todo, bool capas_cambiadas, const Cuadro& antes);
    void pintar_zona(const Zona& z);
    void zonas_de_capas(const Cuadro& c, std::vector<Zona>& zonas) const;
    // Where the picture is painted: the window's own surface when it has 32
    // bits a pixel, else a 32-bit copy of it that is blitted over.
    SDL_Surface* lienzo();

    SDL_Window* ventana_ = nullptr;
    SDL_Surface* sombra_ = nullptr;  // the 32-bit copy, for windows of another depth
    Cuadro cuadro_;                  // the frame the window shows
    bool repintar_ = true;           // the whole window must be painted again
    // Where the picture lies in the window's surface, and which of its pixels
    // each screen column and row covers.
    SDL_Rect imagen_{};
    std::vector<int> columnas_, filas_;  // ancho + 1 and alto + 1 edges
    int cursor_sistema_ = -1;            // SDL_ShowCursor state set last
};

}  // namespace plataforma::sdl
