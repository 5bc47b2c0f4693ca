// One match, from its set-up to the replay question.
#pragma once

#include <cstdint>

namespace quimpo {

// The target's position: the top left of its image on the screen.
extern std::int16_t x, y;

void juego(std::int16_t s);

// Whether the missile at (c, cota) is inside the hit box of the target face
// whose image has its top left at (x, y).
bool tocado(std::int16_t c, std::int16_t cota, std::int16_t x, std::int16_t y);

// The sentence that the match end writes for `pu` points.
const char* veredicto(std::int16_t pu);

}  // namespace quimpo
