// The high-score file that both programs share: its name and its record.
#pragma once

#include <cstdint>

namespace comun {

// The file of the champions, in the current directory.
inline constexpr const char* archivo_marcador = "marcador.dat";

}  // namespace comun
