// The high-score update with the name entry, and the champions list.
#pragma once

#include <cstdint>

namespace quimpo {

// Reads the file of champions, asks the name when `pun` earns a place, rewrites
// the file, shows the champions list; returns in the start-up text mode.
void marcador(const char* marcador, std::int16_t pun);

}  // namespace quimpo
