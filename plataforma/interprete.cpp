/*
 * Accepts any command line without acting on it and returns 1.
 */
#include "plataforma/interprete.hpp"

#include "plataforma/maquina.hpp"

namespace plataforma {

int Interprete::ejecutar(std::string_view) { return 1; }

}  // namespace plataforma
