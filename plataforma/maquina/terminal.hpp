// The terminal that a plain program of the machine runs in (one with no
// window, as the reset utility): the host's standard output and error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plataforma::terminal {

// Clears the screen of a terminal; output that is not a terminal gets nothing.
void borrar();
// Writes `texto` as it is to the standard output.
void escribir(std::string_view texto);
// Writes `texto` as it is to the standard error.
void error(std::string_view texto);
// The standard input is a terminal (a person may be asked).
bool entrada_es_terminal();
// One line of the standard input, without its end; nothing at its end.
std::optional<std::string> leer_linea();
// Runs `programa` on a machine of its own in the current folder, whose
// console is this terminal (Opciones::terminal), on the real clock with no
// window; returns its exit status. The machine current before, if any, is
// current again after.
int ejecutar(int (*programa)());

}  // namespace plataforma::terminal
