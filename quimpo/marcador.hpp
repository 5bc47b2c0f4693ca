// The high-score update with the name entry, and the champions list.
#pragma once

#include <cstdint>

#include "quimpo/tabla.hpp"

namespace quimpo {

// Reads the file of champions, asks the name when `pun` earns a place, rewrites
// the file, shows the champions list; returns in the start-up text mode.
void marcador(const char* marcador, std::int16_t pun);

// The line of the champions list when a new champion could not be written to
// the file.
inline constexpr const char* aviso_no_guardado = "NO SE PUDO GUARDAR TU PUNTUACION EN MARCADOR.DAT";

}  // namespace quimpo
