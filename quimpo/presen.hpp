// The title and credits sequence, shown once at start.
#pragma once

#include <cstdint>

namespace quimpo {

void presen(std::int16_t s);

}  // namespace quimpo
