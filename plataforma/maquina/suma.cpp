/*
 * Computes CRC-32 from tables built at compile time, and chains it over a screen's pixels and then
 * its colours to get one checksum.
 */
#include "plataforma/maquina/suma.hpp"

#include <array>

namespace plataforma {

namespace {

// Eight tables: the CRC of a byte followed by 0 to 7 zero bytes, so that eight
// bytes are taken at a time (a screen's checksum is 300 KB, once a second).
constexpr std::array<std::array<std::uint32_t, 256>, 8> tablas_crc = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // One more zero byte after a value is one more step through t[0], so each table comes from the
    // one before it and the order of k matters.
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> datos, std::uint32_t crc) {
    const auto& t = tablas_crc;
    // Undoes the inversion made on return, so a second call goes on where the first stopped; empty
    // input gives `crc` back unchanged.
    crc = ~crc;
    const std::uint8_t* p = datos.data();
    std::size_t n = datos.size();
    for (; n >= 8; n -= 8, p += 8) {
        // Shifts fix the byte order whatever the host's. p[0] has seven bytes after it in the
        // block, hence t[7].
        const std::uint32_t a = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                       std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t suma_pantalla(std::span<const std::uint8_t> pixeles,
                            std::span<const std::uint32_t> colores) {
    std::uint32_t c = crc32(pixeles);
    for (std::uint32_t rgb : colores) {
        const std::array<std::uint8_t, 4> b = {std::uint8_t(rgb), std::uint8_t(rgb >> 8),
                                               std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 24)};
        c = crc32(b, c);
    }
    return c;
}

}  // namespace plataforma
