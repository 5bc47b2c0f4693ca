// The process's entry point: the SDL host runs the game program.
#include "plataforma/sdl/arranque.hpp"
#include "quimpo/main.hpp"

int main(int argc, char** argv) {
    return plataforma::sdl::arrancar(argc, argv, &quimpo::main);
}
