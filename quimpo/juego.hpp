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

// A count moved on by n (n >= 0), stopping at 32767: the score and the shot
// count stay at the greatest 16-bit value instead of wrapping to negative
// ones (a wrapped score would show as such, draw the worst verdict and lose
// its place among the champions).
std::int16_t tope(std::int16_t v, std::int16_t n);

// The sentence that the match end writes for `pu` points.
const char* veredicto(std::int16_t pu);

}  // namespace quimpo
