// The high-score file that both programs share: its name, its record, and the
// passage of a record to and from the file as 22 little-endian bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace comun {

// The file of the champions, in the current directory.
inline constexpr const char* archivo_marcador = "marcador.dat";

// One record of the file: the points, then the name (at most 19 characters and
// a zero byte; what follows the zero byte means nothing).
struct disco {
    std::int16_t puntos;
    char nombre[20];
};

// One entry of the game's table of champions: the same layout as the record.
struct listado {
    std::int16_t puntos;
    char nombre[20];
};

static_assert(sizeof(disco) == 22 && offsetof(disco, puntos) == 0 && offsetof(disco, nombre) == 2);
static_assert(sizeof(listado) == 22 && offsetof(listado, puntos) == 0 &&
              offsetof(listado, nombre) == 2);

// The size of one record: every read and every write of a record passes it.
inline constexpr std::int32_t byte = 22;

// The name of a blank record, as the reset utility writes it.
inline constexpr const char* nombre_en_blanco = "xxxxxxxxxxxx";

// The transfer record: every record read from the file lands here, and every
// record written to it leaves from here. Zero-filled at program start.
extern disco dato;

// A record as the file holds it: points low byte first, then the 20 bytes of
// the name as they are.
void a_bytes(const disco& d, unsigned char (&b)[22]);
void de_bytes(const unsigned char (&b)[22], disco& d);

// Reads `cuenta` records of `tamano` bytes (which must be `byte`) into `d`, as
// fread does; returns how many whole records were read. A partial record at the
// end of the file is not taken: its record keeps what it held.
std::size_t lee_disco(disco* d, std::int32_t tamano, std::size_t cuenta, std::FILE* pf);
// Writes `cuenta` records of `tamano` bytes (which must be `byte`) from `d`,
// as fwrite does; returns how many were written.
std::size_t escribe_disco(const disco* d, std::int32_t tamano, std::size_t cuenta, std::FILE* pf);

// Copies a name up to and including its zero byte, leaving the bytes after it
// in `destino` as they were. A name with no zero byte among its 20 bytes is
// taken as its first 19 characters.
void copia_nombre(char* destino, const char* origen);

}  // namespace comun
