// The console and the command interpreter as the game calls them: the key
// read, formatted output and input, dropping typed input, the interpreter,
// and the standard exit.
#pragma once

#include <cstdint>

namespace quimpo {

// One key, no echo; function and cursor keys give 0 (or 0xE0), then the scan code.
std::int16_t getch();
// Formatted output to the console, with C's conversions.
std::int16_t printf(const char* formato, ...);
// Formatted input from the standard input's line buffer, with C's semantics
// for the conversions the game uses: %d and %hd (into a 16-bit int), %s and
// %Ns (one word, at most N characters), %c; it returns how many it assigned.
// There is no end of file: a read past the typed line waits for the next one.
std::int16_t scanf(const char* formato, ...);
// Drops whatever typed input is still waiting in the standard input.
void descarta_entrada();
// Runs one command through the command interpreter.
std::int16_t system(const char* orden);
// The standard exit: ends the program with `estado`.
[[noreturn]] void exit(std::int16_t estado);

}  // namespace quimpo
