#include "plataforma/sdl/resguardos.hpp"

#include <csignal>
#include <cstdio>

#if QUIMPO_X11
#include <X11/Xlib.h>
#endif

namespace plataforma::sdl {

namespace {

#if QUIMPO_X11
// SDL asks the display server about its window in its event poll; when the
// window was unmapped or remapped a moment before, the server may answer with
// BadWindow, and Xlib's own handler would end the process. Such errors are
// about requests that have already failed harmlessly: log a few, go on.
int al_error_x(Display* pantalla, XErrorEvent* e) {
    static int vistos = 0;
    if (++vistos <= 10) {
        char texto[120] = "";
        XGetErrorText(pantalla, e->error_code, texto, sizeof texto);
        std::fprintf(stderr, "quimpo: error de X (se pasa por alto): %s, petición %d.%d%s\n", texto,
                     e->request_code, e->minor_code, vistos == 10 ? "; no se anotan más" : "");
    }
    return 0;
}
#endif

}  // namespace

void instalar_resguardos() {
    std::signal(SIGXFSZ, SIG_IGN);
#if QUIMPO_X11
    // Set before SDL starts: SDL puts its own handler in front of this one,
    // restores the display's mode in it, and hands the error on to this one.
    XSetErrorHandler(al_error_x);
#endif
}

}  // namespace plataforma::sdl
