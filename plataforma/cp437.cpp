// Placeholder: ASCII only, until the full table lands.
#include "plataforma/cp437.hpp"

namespace plataforma::cp437 {

char32_t a_unicode(std::uint8_t b) { return b; }
std::optional<std::uint8_t> de_unicode(char32_t c) {
    if (c < 0x80) return std::uint8_t(c);
    return std::nullopt;
}
std::string de_utf8(std::string_view utf8) { return std::string(utf8); }
std::string a_utf8(std::string_view bytes) { return std::string(bytes); }

}  // namespace plataforma::cp437
