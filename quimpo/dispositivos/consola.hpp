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
// for the conversions the game uses: %d (into a 16-bit int), %s and %Ns.
std::int16_t scanf(const char* formato, ...);
// Drops whatever typed input is still waiting in the standard input.
void descarta_entrada();
// Runs one command through the command interpreter.
std::int16_t system(const char* orden);
// The standard exit: ends the program with `estado`.
[[noreturn]] void exit(std::int16_t estado);

}  // namespace quimpo
