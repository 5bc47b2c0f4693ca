// The table of champions in memory, and its passage to and from the file of
// champions, record by record through the transfer record `dato`.
#pragma once

#include <cstdio>

#include "comun/marcador_dat.hpp"

namespace quimpo {

// Entries 0 to 9 are the ranked table, lowest score first; entry 10 is the
// spare record. Entry n holds record n of the file. Zero-filled at program start.
extern comun::listado lista[11];

// Zero-fills `lista` and `dato`, as the program finds them when it starts.
void inicia_marcador();

// Reads the records of `pf` into `lista` through `dato`, up to the end of the
// file or the 11th record; entries beyond the last record keep what they held.
void lee_tabla(std::FILE* pf);
// The table read from a file fresh from the reset utility.
void tabla_en_blanco();
// Sorts the ranked table by points, lowest first; entries with equal points
// keep their order.
void ordena_tabla();
// Writes the 11 entries to `pf`, from its current position, through `dato`.
// False when a record could not be written.
bool escribe_tabla(std::FILE* pf);

}  // namespace quimpo
