// The reset utility: writes a fresh file of champions, eleven blank records.
// A plain terminal program; it needs no window and no mouse (its entry runs
// it on a machine of its own in the terminal: quimpo::en_terminal).
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "comun/marcador_dat.hpp"
#include "quimpo/dispositivos/archivos.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/terminal.hpp"

namespace quimpocero {

using comun::byte;
using comun::dato;
using quimpo::system;

// One clear line on the error output, and the failing exit.
int falla(const char* que, int error) {
    quimpo::escribe_error(std::string("quimpocero: no se pudo ") + que + " \"" +
                          comun::archivo_marcador + "\": " + quimpo::causa(error) + "\n");
    return 1;
}

int main() {
    std::int16_t t;
    std::FILE* pf;
    // Beyond a file-size limit a write fails and is told, it does not kill.
    std::signal(SIGXFSZ, SIG_IGN);

    system("cls");
    // The table is written beside and takes the place of the one there (if
    // any) whole at the close, or not at all. Anything but a regular file,
    // and a link, is refused.
    pf = quimpo::reescribe_archivo(comun::archivo_marcador);
    if (pf == nullptr) return falla("crear", errno);
    dato.puntos = 0;
    std::strcpy(dato.nombre, comun::nombre_en_blanco);
    bool bien = true;
    for (t = 0; t <= 10; t++) {
        if (comun::escribe_disco(&dato, byte, 1, pf) != 1) bien = false;
    }
    // The records would reach the disk at the program's exit anyway; closing
    // the file here lets a full disk be told.
    int error = errno;
    if (!quimpo::asegura_archivo(pf)) bien = false, error = errno;
    if (std::fclose(pf) != 0 && bien) bien = false, error = errno;
    if (!bien) return falla("escribir", error);
    return 0;
}

}  // namespace quimpocero

int main() {
    return quimpocero::main();
}
