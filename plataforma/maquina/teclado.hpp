// The keyboard and the BIOS type-ahead buffer: 15 keys, each an ASCII code
// (a CP437 byte) and a scan code. Keys beyond the fifteenth are lost, as on the
// PC (the BIOS beeped).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace plataforma {

struct Tecla {
    std::uint8_t ascii = 0;        // 0 (or 0xE0) for function and cursor keys
    std::uint8_t exploracion = 0;  // scan code
};

// Keys with no character of their own.
enum class Especial {
    intro,
    escape,
    retroceso,
    tabulador,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    arriba,
    abajo,
    izquierda,
    derecha,
    inicio,
    fin,
    repag,
    avpag,
    insertar,
    suprimir,
};

// The key that types `caracter` (a Unicode code point), when CP437 has it.
std::optional<Tecla> tecla_de_caracter(char32_t caracter);
Tecla tecla_especial(Especial e);
// The key that a key-down event names: the character's CP437 byte with the
// event's scan code, or for a key with no character the special key with that
// scan code. Nothing when CP437 has no such character or no key that code.
std::optional<Tecla> tecla_de(std::uint8_t exploracion, char32_t caracter);

class Teclado {
  public:
    static constexpr std::size_t capacidad = 15;

    // Adds a key; returns false (and drops it) when the buffer is full.
    bool poner(Tecla t);
    bool vacio() const { return cola_.empty(); }
    std::size_t cuantas() const { return cola_.size(); }
    // The oldest key. Only when not empty.
    Tecla sacar();
    void vaciar() { cola_.clear(); }

  private:
    std::deque<Tecla> cola_;
};

}  // namespace plataforma
