// Channel 2 of the programmable interval timer (ports 43h and 42h) and the
// speaker gate of port 61h: the PC speaker.
//
// The speaker sounds a square wave of 1193180 / divisor Hz while bits 0 (the
// timer's gate) and 1 (the speaker's data line) of port 61h are both set, and
// is silent otherwise. Every change of what it sounds goes to the host, stamped
// with machine time. Port accesses cost nothing and are not sync points.
#pragma once

#include <cstdint>

namespace plataforma {

class Maquina;

class Temporizador {
  public:
    static constexpr std::uint32_t reloj_hz = 1193180;
    static constexpr std::uint16_t puerto_control = 0x43;
    static constexpr std::uint16_t puerto_canal2 = 0x42;
    static constexpr std::uint16_t puerto_altavoz = 0x61;

    explicit Temporizador(Maquina& m) : m_(m) {}
    void salida(std::uint16_t puerto, std::uint8_t valor);
    std::uint8_t entrada(std::uint16_t puerto);

    // The tone the speaker sounds now, in hertz; 0 when silent.
    double frecuencia() const;
    // Channel 2's divisor as last loaded (65536 for a count of 0).
    std::uint32_t divisor() const { return divisor_; }

  private:
    // How channel 2 takes its count (bits 5-4 of the control word).
    enum class Acceso : std::uint8_t { latch = 0, bajo = 1, alto = 2, bajo_alto = 3 };

    std::uint8_t leer(std::uint16_t puerto);
    void cargar(std::uint32_t cuenta);
    void avisar();

    Maquina& m_;
    std::uint8_t puerto61_ = 0;
    std::uint32_t divisor_ = 65536;
    Acceso acceso_ = Acceso::bajo_alto;
    bool byte_alto_ = false;     // the lo/hi flip-flop: the next write is the high byte
    std::uint8_t bajo_ = 0;      // the low byte written before it
    bool lectura_alta_ = false;  // the same flip-flop for reads of port 42h
    double sonando_ = 0;         // what the host was last told
};

}  // namespace plataforma
