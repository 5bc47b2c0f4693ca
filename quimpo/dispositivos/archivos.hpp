// The machine's disk as the game reaches it: files of the current directory,
// opened with the C library's streams. The game only reads files and rewrites
// them in place; nothing here ever shortens or empties one.
#pragma once

#include <cstdio>

namespace quimpo {

// Opens the file `nombre` of the current directory with the mode "rb" or
// "r+b" (any other mode is refused). As on the PC, a directory is not a file,
// and a file marked read-only (no write permission at all) is not opened for
// update, whoever runs the machine. Null when it cannot be opened; errno says why.
std::FILE* abre_archivo(const char* nombre, const char* modo);
// Creates the file `nombre` in the current directory, only when there is no
// such name there, and opens it for update ("r+b"). Null when it cannot.
std::FILE* crea_archivo(const char* nombre);
// Whether the current directory holds anything by the name `nombre`.
bool existe_archivo(const char* nombre);
// Writes out what the stream holds and waits until the disk has it.
bool asegura_archivo(std::FILE* pf);

}  // namespace quimpo
