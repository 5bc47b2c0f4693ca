// The host start-up: makes the window and the machine, runs a program on them
// and returns its exit status.
#pragma once

namespace plataforma::sdl {

int arrancar(int argc, char** argv, int (*programa)());

}  // namespace plataforma::sdl
