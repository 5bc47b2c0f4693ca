// The host's start-up: checks that there is a display to open a window on,
// brings SDL up, and runs a program on a machine in the window.
#include <cstdio>
#include <cstring>
#include <exception>

#include "plataforma/ajustes.hpp"
#include "plataforma/maquina.hpp"
#include "plataforma/opciones_programa.hpp"
#include "plataforma/sdl/anfitrion_sdl.hpp"
#include "plataforma/sdl/arranque.hpp"
#include "plataforma/sdl/senales.hpp"

namespace plataforma::sdl {

int arrancar(int argc, char** argv, int (*programa)()) {
    // The command line first: --help, --version and a mistake open nothing.
    const Analisis analisis = analizar_opciones(argc, argv);
    if (const auto estado = atender(analisis, stdout, stderr)) return *estado;
    const OpcionesPrograma& pedidas = analisis.opciones;
    AjustesVentana ajustes;
    ajustes.ruta = ruta_ajustes();
    if (ajustes.ruta) ajustes.archivo = cargar_ajustes(*ajustes.ruta, stderr);
    ajustes.efectivos = ajustes.archivo;
    aplicar(pedidas, ajustes.efectivos);

    // Ctrl+C and SIGTERM are handled here (they close the window like its close
    // button), not by SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto hay = [](const char* variable) {
        const char* v = SDL_getenv(variable);
        return v && *v;
    };
    if (!hay("DISPLAY") && !hay("WAYLAND_DISPLAY") && !hay("SDL_VIDEODRIVER")) {
        std::fputs("quimpo: cannot open the window: no display (DISPLAY is not set)\n", stderr);
        return 1;
    }
    // An X display and no Wayland one: X it is (no noise from other drivers
    // when that display cannot be reached).
    if (hay("DISPLAY") && !hay("WAYLAND_DISPLAY") && !hay("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quimpo: cannot open the window: no display (%s)\n", SDL_GetError());
        return 1;
    }
    // SDL falls back to a display of its own that nobody sees; only take it
    // when it was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !hay("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        std::fputs("quimpo: cannot open the window: no display could be reached\n", stderr);
        return 1;
    }
    int estado = 1;
    try {
        Senales senales;
        std::string error;
        Opciones opciones;
        AnfitrionSdl anfitrion(error, opciones.carpeta, std::move(ajustes));
        if (!anfitrion.ventana()) {
            std::fprintf(stderr, "quimpo: cannot open the window: %s\n", error.c_str());
        } else {
            opciones.velocidad = pedidas.velocidad.value_or(velocidad_del_entorno());
            Maquina m(anfitrion, opciones);
            estado = ejecutar(m, programa);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quimpo: %s\n", e.what());
        estado = 1;
    }
    SDL_Quit();
    return estado;
}

}  // namespace plataforma::sdl
