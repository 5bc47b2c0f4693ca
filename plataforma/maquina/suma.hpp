// The checksums the machine takes of what it shows: CRC-32 (the polynomial of
// zlib and PNG), and a screen's checksum, which a recording holds and a
// replay compares.
#pragma once

#include <cstdint>
#include <span>

namespace plataforma {

// CRC-32, continued from `crc` (0 to start).
std::uint32_t crc32(std::span<const std::uint8_t> datos, std::uint32_t crc = 0);

// The checksum of a screen: its pixels (palette indices) and the colours they
// are shown in.
std::uint32_t suma_pantalla(std::span<const std::uint8_t> pixeles,
                            std::span<const std::uint32_t> colores);

}  // namespace plataforma
