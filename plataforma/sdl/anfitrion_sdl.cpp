// Placeholder until the window lands.
#include <cstdio>

#include "plataforma/sdl/arranque.hpp"

namespace plataforma::sdl {

int arrancar(int, char**, int (*)()) {
    std::fputs("quimpo: the window is not built yet\n", stderr);
    return 1;
}

}  // namespace plataforma::sdl
