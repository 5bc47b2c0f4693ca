// Channel 2 of the programmable interval timer (ports 43h and 42h) and the
// speaker gate of port 61h: the PC speaker.
#pragma once

#include <cstdint>

namespace plataforma {

class Maquina;

class Temporizador {
public:
    static constexpr std::uint32_t reloj_hz = 1193180;

    explicit Temporizador(Maquina& m) : m_(m) {}
    void salida(std::uint16_t puerto, std::uint8_t valor);
    std::uint8_t entrada(std::uint16_t puerto);

    // The tone the speaker sounds now, in hertz; 0 when silent.
    double frecuencia() const;

private:
    Maquina& m_;
    std::uint8_t puerto61_ = 0;
    std::uint32_t divisor_ = 65536;
};

}  // namespace plataforma
