// The process's entry point: the SDL host runs the game program.
#include "plataforma/sdl/arranque.hpp"
#include "plataforma/programa/juego_quimpo.hpp"
#include "plataforma/sdl/resguardos.hpp"

int main(int argc, char** argv) {
    plataforma::sdl::instalar_resguardos();
    return plataforma::sdl::arrancar(argc, argv, plataforma::juego_quimpo);
}
