/*
 * Moves score records between memory and an open file as 22-byte blocks. lee_disco and
 * escribe_disco take one record at a time through a local buffer, which de_bytes and a_bytes
 * convert, so the file's byte order does not depend on the machine's.
 */
#include "comun/marcador_dat.hpp"

#include <cstring>

namespace comun {

disco dato;

void a_bytes(const disco& d, unsigned char (&b)[22]) {
    const auto p = std::uint16_t(d.puntos);
    b[0] = static_cast<unsigned char>(p & 0xFF);
    b[1] = static_cast<unsigned char>(p >> 8);
    std::memcpy(b + 2, d.nombre, sizeof d.nombre);
}

void de_bytes(const unsigned char (&b)[22], disco& d) {
    // The 16 unsigned bits are reread as signed: bytes FF FF make 65535, which becomes -1.
    d.puntos = static_cast<std::int16_t>(std::uint16_t(b[0] | (b[1] << 8)));
    std::memcpy(d.nombre, b + 2, sizeof d.nombre);
}

std::size_t lee_disco(disco* d, std::int32_t tamano, std::size_t cuenta, std::FILE* pf) {
    if (tamano != byte || pf == nullptr) return 0;
    std::size_t n = 0;
    for (; n < cuenta; ++n) {
        unsigned char b[22];
        if (std::fread(b, sizeof b, 1, pf) != 1) break;
        de_bytes(b, d[n]);
    }
    return n;
}

std::size_t escribe_disco(const disco* d, std::int32_t tamano, std::size_t cuenta, std::FILE* pf) {
    if (tamano != byte || pf == nullptr) return 0;
    std::size_t n = 0;
    for (; n < cuenta; ++n) {
        unsigned char b[22];
        a_bytes(d[n], b);
        if (std::fwrite(b, sizeof b, 1, pf) != 1) break;
    }
    return n;
}

void copia_nombre(char* destino, const char* origen) {
    std::size_t i = 0;
    // Stopping at index 19 leaves room for the zero byte in a 20-byte field.
    while (i < 19 && origen[i] != '\0') {
        destino[i] = origen[i];
        ++i;
    }
    destino[i] = '\0';
}

}  // namespace comun
