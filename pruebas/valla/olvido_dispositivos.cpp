// A file of the device layer that reaches past the machine, on purpose: the
// fence must catch it. Built once for each kind of reach (OLVIDO = 1 .. 2):
// the desktop program, SDL.
#if OLVIDO == 1
#include "plataforma/escritorio/opciones_programa.hpp"
#else
#include <SDL.h>
#endif

namespace quimpo {

int olvido() {
#if OLVIDO == 1
    return plataforma::escala_de("2").has_value();
#else
    return int(SDL_GetTicks());
#endif
}

}  // namespace quimpo
