// Input translation: the window's events made into the machine's. Keys go up
// as scan codes and typed text as characters; the pointer goes up mapped onto
// the pixels of the mode the window shows, held at the picture's nearest edge
// when it leaves the window, and at the screen's centre until it has been over
// it. With a relative mouse only the mouse's own motion goes up, while the
// window has it (SDL's relative mode), and the pointer's place never.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "plataforma/maquina/eventos.hpp"

namespace plataforma::sdl {

class Ventana;

// What an event asks of the window itself, beyond the machine's input.
enum class Orden {
    nada,
    cerrar,
    captura,
    pantalla_completa,
    repintar,
    reenviar,
    pausa,         // Pause or F10
    foco_perdido,  // the window lost the keyboard or was minimised
    foco_ganado,   // ... and came back
    bajar_volumen,
    subir_volumen,
    silenciar,
};

class Entrada {
  public:
    explicit Entrada(const Ventana& v) : ventana_(v) {}

    // One event of the window: what it means to the machine goes into `cola`.
    Orden traducir(const SDL_Event& e, ColaEventos& cola, std::int64_t t_us);
    // Posts the pointer again when its place on the screen changed without a
    // move of its own (the window's size, the mode's height).
    void recolocar(ColaEventos& cola, std::int64_t t_us);
    // The pointer is over the picture (the system's arrow then may hide).
    bool sobre_la_imagen() const;
    // After a pause, in which the pointer's events went nowhere: the pointer
    // and the buttons as they are now.
    void tras_pausa(ColaEventos& cola, std::int64_t t_us);
    // The mouse is relative (the setting raton = relativo) ...
    void con_raton_relativo(bool si) { raton_relativo_ = si; }
    // ... and the window has it now: its motion goes up as relative moves.
    void relativo(bool si) { relativo_ = si; }

  private:
    void mover(int vx, int vy, ColaEventos& cola, std::int64_t t_us);
    // The pointer, in the window's and in the screen's pixels.
    void en_ventana(int& x, int& y) const;
    void en_modo(int& x, int& y) const;

    const Ventana& ventana_;
    bool visto_ = false;             // it has been over the window at least once
    bool fuera_ = false;             // it left the window ...
    int fuera_x_ = 0, fuera_y_ = 0;  // ... here (window coordinates)
    int vx_ = 0, vy_ = 0;            // where it was last seen in the window
    bool enviado_ = false;           // a position went up ...
    int x_ = 0, y_ = 0;              // ... this one
    unsigned abajo_ = 0;             // the buttons that went up as down (bit 0 left)
    bool raton_relativo_ = false;
    bool relativo_ = false;
};

}  // namespace plataforma::sdl
