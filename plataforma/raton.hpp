// The mouse driver, reached through software interrupt 33h.
#pragma once

#include <cstdint>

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

private:
    Maquina& m_;
    bool instalado_ = true;
    int visibilidad_ = -1;
};

}  // namespace plataforma
