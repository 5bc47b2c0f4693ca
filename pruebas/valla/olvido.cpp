// A game file that forgot what it runs on, on purpose: the fence must catch
// it. Built once for each kind of reach (OLVIDO = 1 .. 11): the host's C
// library where a device stands in, a stream of the host's, its environment,
// an SDL call, the machine reached past the device layer. Built as 0 it
// reaches nothing, and the fence must let it through: what catches the others
// is their reach, not what every file carries.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#if OLVIDO == 6
#include <iostream>
#elif OLVIDO == 8
#include <SDL.h>
#elif OLVIDO == 9
#include "plataforma/maquina/maquina.hpp"
#elif OLVIDO == 10
#include <unistd.h>
#endif

namespace quimpo {

int olvido() {
#if OLVIDO == 0
    char texto[8];
    std::snprintf(texto, sizeof texto, "%d", 120);
    return texto[0];
#elif OLVIDO == 1
    return printf("\x1b[%d;%df", 14, 20);
#elif OLVIDO == 2
    return system("type leeme.doc");
#elif OLVIDO == 3
    exit(1);
#elif OLVIDO == 4
    return int(clock());
#elif OLVIDO == 5
    std::FILE* pf = std::fopen("marcador.dat", "r+b");
    return pf != nullptr;
#elif OLVIDO == 6
    std::cout << "PUNTOS: " << 120 << '\n';
    return 0;
#elif OLVIDO == 7
    return std::getenv("QUIMPO") != nullptr;
#elif OLVIDO == 8
    return int(SDL_GetTicks());
#elif OLVIDO == 9
    plataforma::maquina().outp(0x61, 3);
    return 0;
#elif OLVIDO == 10
    char c = 0;
    return int(read(0, &c, 1) + write(1, "\a", 1));
#else
    std::abort();
#endif
}

}  // namespace quimpo
