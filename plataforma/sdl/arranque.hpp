// The host start-up: makes the window and the machine, runs a program on them
// and returns its exit status.
#pragma once

#include "plataforma/escritorio/sesion.hpp"

namespace plataforma::sdl {

int arrancar(int argc, char** argv, const Juego& juego);

}  // namespace plataforma::sdl
