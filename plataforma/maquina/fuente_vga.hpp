// The VGA adapter's 8 x 16 character generator: one glyph for each CP437 byte,
// sixteen rows of eight pixels, bit 7 the leftmost.
#pragma once

#include <array>
#include <cstdint>

namespace plataforma {

using Glifo = std::array<std::uint8_t, 16>;
const Glifo& glifo_vga(std::uint8_t caracter);

}  // namespace plataforma
