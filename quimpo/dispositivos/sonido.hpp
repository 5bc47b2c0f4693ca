// Tones on the PC speaker, each held by a busy wait on the clock.
#pragma once

#include <cstdint>

namespace quimpo {

void delay(std::int32_t wait);
// Plays one note letter for `duration` ms when `on` is not 0.
void beep(std::uint16_t note, std::int16_t duration, std::int16_t on);

}  // namespace quimpo
