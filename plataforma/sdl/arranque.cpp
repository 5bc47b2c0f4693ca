// The process's entry point: the SDL host runs the game program.
#include "plataforma/sdl/arranque.hpp"
#include "plataforma/sdl/resguardos.hpp"
#include "quimpo/main.hpp"

int main(int argc, char** argv) {
    plataforma::sdl::instalar_resguardos();
    return plataforma::sdl::arrancar(argc, argv, &quimpo::main);
}
