// The machine's disk as the game reaches it: files of the current directory
// by plain names, whatever the case of their letters, opened as C streams.
// The game only reads files and rewrites them; nothing here but the reset
// utility's new table ever shortens or empties one.
#pragma once

#include <cstdio>

namespace quimpo {

// Opens the file `nombre` of the current directory with the mode "rb" or
// "r+b" (any other mode is refused). Only a regular file is opened, and the
// open never waits: a directory, a pipe, a device or a symbolic link is not
// a file. An update is written beside and takes the file's place whole at
// the close. A file
// marked read-only (no write permission at all) is not opened for update,
// whoever runs the machine. Null when it cannot be opened; errno says why.
std::FILE* abre_archivo(const char* nombre, const char* modo);
// Starts the new file `nombre`, only when there is no such name in the
// current directory: it is written beside and appears, whole, when the
// stream is closed, unless another file has taken the name by then (the
// close fails with EEXIST) or a write failed. Null when it cannot be started.
std::FILE* crea_archivo(const char* nombre);
// Writes the file `nombre` of the current directory anew (the mode "wb"): it is
// written beside and takes the place of the one there (if any) whole at the
// close, or not at all. Anything there that is not a regular file, and a
// link, is refused. Null when it cannot be started; errno says why.
std::FILE* reescribe_archivo(const char* nombre);
// Whether the current directory holds anything by the name `nombre`.
bool existe_archivo(const char* nombre);
// Takes the file's exclusive lock for an update, held until it is closed;
// false when another program keeps it too long.
bool bloquea_archivo(std::FILE* pf);
// Writes out what the stream holds and waits until the disk has it.
bool asegura_archivo(std::FILE* pf);

}  // namespace quimpo
