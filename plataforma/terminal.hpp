// The terminal that a plain program of the machine runs in (one with no
// window, as the reset utility): the host's standard output and error.
#pragma once

#include <string_view>

namespace plataforma::terminal {

// Clears the screen of a terminal; output that is not a terminal gets nothing.
void borrar();
// Writes `texto` as it is to the standard output.
void escribir(std::string_view texto);
// Writes `texto` as it is to the standard error.
void error(std::string_view texto);

}  // namespace plataforma::terminal
