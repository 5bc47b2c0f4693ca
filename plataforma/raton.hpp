// The mouse driver, reached through software interrupt 33h.
//
// The pointer is absolute: the host maps its pointer onto the pixels of the
// current video mode, and the driver's position follows it. Function 4 sets
// the position, which then holds until the host's pointer moves. Every call
// costs machine time and is a sync point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "plataforma/anfitrion.hpp"

namespace plataforma {

class Maquina;

struct Registros {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

class Raton {
  public:
    explicit Raton(Maquina& m) : m_(m) {}
    // Interrupt 33h: the function in AX, results in the registers.
    void interrupcion(Registros& r);

    // Without a driver every call leaves its registers as they were.
    void instalado(bool si) { instalado_ = si; }
    bool instalado() const { return instalado_; }
    // The host draws its arrow when this is 0 (or more).
    int visibilidad() const { return visibilidad_; }

    // Watches the bus: called after every call with the registers as they came
    // in and as they go back (the bench and the tests record the traffic).
    std::function<void(const Registros& entrada, const Registros& salida)> monitor;

    // Takes the host pointer's state now, so that no button release between
    // two calls is missed (the host may call this at its sync points).
    void muestrear();

    struct Rango {
        int min, max;
    };
    Rango rango_x() const { return rango_x_; }
    Rango rango_y() const { return rango_y_; }
    // Mickeys per 8 pixels, as function 15 set them (kept; with an absolute
    // pointer they change nothing).
    int mickeys_x() const { return mickeys_x_; }
    int mickeys_y() const { return mickeys_y_; }

  private:
    void funcion(Registros& r);
    void reiniciar(Registros& r);
    // The position as the program sees it: the host's pointer unless function
    // 4 set one since it last moved, clamped to the range.
    int x() const;
    int y() const;
    unsigned botones() const;

    Maquina& m_;
    bool instalado_ = true;
    int visibilidad_ = -1;
    Rango rango_x_{0, 639}, rango_y_{0, 479};
    int mickeys_x_ = 8, mickeys_y_ = 16;

    EstadoPuntero visto_{};    // the host's pointer at the last sample
    bool muestreado_ = false;  // visto_ holds a sample
    bool fijada_ = false;      // function 4 set the position
    int x_fijada_ = 0, y_fijada_ = 0;

    struct Sueltas {
        std::uint16_t veces = 0;  // releases since the last function 6 for this button
        int x = 0, y = 0;         // where the last one happened
    };
    std::array<Sueltas, 3> sueltas_{};
};

}  // namespace plataforma
