// Code page 437, the PC's character set: each byte's Unicode character, and
// the way back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma::cp437 {

// The Unicode character that byte `b` shows on the screen (0x00-0x1F and 0x7F
// show their glyphs, as in video memory).
char32_t a_unicode(std::uint8_t b);
// The CP437 byte for `c`, when there is one. Printable ASCII maps to itself.
std::optional<std::uint8_t> de_unicode(char32_t c);
// UTF-8 text to CP437 bytes; characters without a CP437 form are dropped.
std::string de_utf8(std::string_view utf8);
// CP437 bytes to UTF-8 (for messages and test output).
std::string a_utf8(std::string_view bytes);
// CP437 bytes to UTF-8 as the screen shows them: every byte its glyph, tabs
// and line ends included (for text that must stay on one line).
std::string glifos_utf8(std::string_view bytes);

}  // namespace plataforma::cp437
