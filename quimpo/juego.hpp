// One match, from its set-up to the replay question.
#pragma once

#include <cstdint>

namespace quimpo {

// The target's position: the top left of its image on the screen.
extern std::int16_t x, y;

void juego(std::int16_t s);

}  // namespace quimpo
