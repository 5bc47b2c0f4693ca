// Placeholder character generator until the build makes the real table.
#include "plataforma/fuente_vga.hpp"

namespace plataforma {

const Glifo& glifo_vga(std::uint8_t caracter) {
    static const Glifo vacio{};
    static const Glifo caja{0, 0, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0, 0, 0, 0};
    return caracter == ' ' || caracter == 0 ? vacio : caja;
}

}  // namespace plataforma
