// Code page 437 as the PC shows it: the bytes below 0x20 and 0x7F are the
// little pictures that the character generator has for them, the upper half is
// the accented letters, box drawing, Greek and mathematical signs.
#include "plataforma/maquina/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace plataforma::cp437 {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> tabla = {
    // 0x00
    U'\0', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 0x90
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};
// clang-format on

// The upper half and the pictures, sorted by character for the way back.
const std::array<std::pair<char32_t, std::uint8_t>, 256>& inversa() {
    static const auto t = [] {
        std::array<std::pair<char32_t, std::uint8_t>, 256> r{};
        for (int b = 0; b < 256; ++b) r[b] = {tabla[b], std::uint8_t(b)};
        std::sort(r.begin(), r.end());
        return r;
    }();
    return t;
}

void poner_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s.push_back(char(c));
    } else if (c < 0x800) {
        s.push_back(char(0xC0 | (c >> 6)));
        s.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        s.push_back(char(0xE0 | (c >> 12)));
        s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(char(0x80 | (c & 0x3F)));
    } else {
        s.push_back(char(0xF0 | (c >> 18)));
        s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

char32_t a_unicode(std::uint8_t b) {
    return tabla[b];
}

std::optional<std::uint8_t> de_unicode(char32_t c) {
    // ASCII, control characters included, is its own byte: a line feed stays a
    // line feed; the pictures of the low bytes are reached by their own characters.
    if (c < 0x80) return std::uint8_t(c);
    const auto& t = inversa();
    auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, std::uint8_t>{c, 0});
    if (it != t.end() && it->first == c) return it->second;
    switch (c) {  // look-alikes that keyboards and fonts give for the same signs
        case U'\u03B2':
            return 0xE1;  // Greek beta for sharp s
        case U'\u03BC':
            return 0xE6;  // Greek mu for the micro sign
        case U'\u2126':
            return 0xEA;  // ohm sign for omega
        case U'\u03D5':
            return 0xED;  // phi symbol
        case U'\u2205':
            return 0xED;  // empty set
        case U'\u2208':
            return 0xEE;  // element of, for epsilon
        default:
            return std::nullopt;
    }
}

std::string de_utf8(std::string_view utf8) {
    std::string r;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = std::uint8_t(utf8[i]);
        int resto = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            resto = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            resto = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            resto = 3;
        } else {
            ++i;  // a stray continuation byte or an invalid lead: dropped
            continue;
        }
        ++i;
        bool bien = true;
        for (int k = 0; k < resto; ++k, ++i) {
            if (i >= utf8.size() || (std::uint8_t(utf8[i]) & 0xC0) != 0x80) {
                bien = false;
                break;
            }
            c = (c << 6) | (std::uint8_t(utf8[i]) & 0x3F);
        }
        if (!bien) continue;
        if (auto x = de_unicode(c)) r.push_back(char(*x));
    }
    return r;
}

std::string a_utf8(std::string_view bytes) {
    std::string r;
    for (char ch : bytes) {
        const auto b = std::uint8_t(ch);
        // Tabs and line ends stay what they are in text meant for people.
        const bool control = b == '\t' || b == '\n' || b == '\r';
        poner_utf8(r, control ? char32_t(b) : tabla[b]);
    }
    return r;
}

std::string glifos_utf8(std::string_view bytes) {
    std::string r;
    for (char ch : bytes) poner_utf8(r, tabla[std::uint8_t(ch)]);
    return r;
}

}  // namespace plataforma::cp437
