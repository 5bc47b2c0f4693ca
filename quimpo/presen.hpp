// The title and credits sequence, shown once at start: the author credit
// revealed to a tune, the picture of the face with its speech bubble slid
// across the screen, and the game's title until a key.
#pragma once

#include <cstdint>

namespace quimpo {

void presen(std::int16_t s);

}  // namespace quimpo
