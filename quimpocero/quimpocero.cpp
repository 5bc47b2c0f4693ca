// The reset utility: writes a fresh file of champions, eleven blank records.
// A plain terminal program; it needs no window and no mouse.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "comun/marcador_dat.hpp"
#include "quimpocero/seguridad.hpp"

namespace quimpocero {

using comun::byte;
using comun::dato;

// The command interpreter, as much of it as this program needs: "cls" clears
// the terminal. Output that is not a terminal gets nothing.
int system(const char* orden) {
    if (std::strcmp(orden, "cls") != 0) return 1;
    if (!isatty(STDOUT_FILENO)) return 0;
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
    return 0;
}

// One clear line on the error output, and the failing exit.
int falla(const char* que, int error) {
    std::fprintf(stderr, "quimpocero: no se pudo %s \"%s\": %s\n", que, comun::archivo_marcador,
                 std::strerror(error));
    return 1;
}

int main() {
    std::int16_t t;
    std::FILE* pf;

    system("cls");
    pf = std::fopen(comun::archivo_marcador, "wb");
    if (pf == nullptr) return falla("crear", errno);
    dato.puntos = 0;
    std::strcpy(dato.nombre, comun::nombre_en_blanco);
    for (t = 0; t <= 10; t++) {
        if (comun::escribe_disco(&dato, byte, 1, pf) != 1) return falla("escribir", errno);
    }
    // The records would reach the disk at the program's exit anyway; writing
    // them out here lets a full disk be told.
    if (std::fflush(pf) != 0) return falla("escribir", errno);
    return 0;
}

}  // namespace quimpocero

int main(int argc, char** argv) {
    if (const auto fin = quimpocero::antes_de_vaciar(argc, argv)) return *fin;
    return quimpocero::main();
}
