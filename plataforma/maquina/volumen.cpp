/*
 * Sets the level within 0 to 100, unmuting even when it stays the same, and words the label.
 */
#include "plataforma/maquina/volumen.hpp"

#include <algorithm>

namespace plataforma {

void Volumen::poner(int nuevo) {
    por_ciento = std::clamp(nuevo, 0, 100);
    silencio = false;
}

std::string Volumen::rotulo() const {
    return silencio ? "SIN SONIDO" : "VOLUMEN " + std::to_string(por_ciento) + " %";
}

}  // namespace plataforma
