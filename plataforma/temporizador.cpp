/*
 * Ignores port writes, reads 0 from any port and reports a silent speaker.
 */
#include "plataforma/temporizador.hpp"

namespace plataforma {

void Temporizador::salida(std::uint16_t, std::uint8_t) {}
std::uint8_t Temporizador::entrada(std::uint16_t) { return 0; }
double Temporizador::frecuencia() const { return 0; }

}  // namespace plataforma
