// The terminal that a plain program with no window runs in (the reset
// utility): a machine of its own for it, the host's standard output, error
// and input, and the words that say why a file operation failed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quimpo {

// Runs `programa` on a machine of its own in the current folder, whose
// console is the host's terminal (the interpreter's "cls" clears it); returns
// its exit status. The machine current before, if any, is current again after.
int en_terminal(int (*programa)());
// Writes `texto` as it is to the standard output, and to the standard error.
void escribe_salida(std::string_view texto);
void escribe_error(std::string_view texto);
// The standard input is a terminal (a person may be asked).
bool entrada_es_terminal();
// One line of the standard input, without its end; nothing at its end.
std::optional<std::string> lee_linea();
// Why a call failed with `error` (an errno), in the player's words.
std::string causa(int error);

}  // namespace quimpo
