// Placeholder until the speaker layer lands.
#include "quimpo/dispositivos/sonido.hpp"

namespace quimpo {

void delay(std::int32_t) {}
void beep(std::uint16_t, std::int16_t, std::int16_t) {}

}  // namespace quimpo
