// The host's start-up: checks that there is a display to open a window on,
// brings SDL up, and runs a program on a machine in the window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "plataforma/escritorio/ajustes.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/escritorio/opciones_programa.hpp"
#include "plataforma/sdl/envio.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/sdl/anfitrion_sdl.hpp"
#include "plataforma/sdl/arranque.hpp"
#include "plataforma/sdl/senales.hpp"

namespace plataforma::sdl {

namespace {

// The program's version, as recordings carry it.
std::string version_programa() {
    std::string v = texto_version();
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

// The files, pipes and connections a run keeps open: the standard three, the
// signals' pipe, the display's connections, the sound's, the recording, the
// table and the settings, with room for what the libraries open for a moment.
constexpr rlim_t descriptores_min = 16;

// Fewer descriptors than a run needs make something fail deep inside a
// library (a window that never shows, a sound server that is waited for):
// the limit is raised where it may be, and where it may not, the run does not
// start.
bool hay_descriptores(std::FILE* errores) {
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur >= descriptores_min) return true;
    rlimit mas = l;
    mas.rlim_cur =
        l.rlim_max == RLIM_INFINITY ? descriptores_min : std::min(l.rlim_max, descriptores_min);
    if (mas.rlim_cur > l.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &mas) == 0) l = mas;
    if (l.rlim_cur >= descriptores_min) return true;
    std::fprintf(errores,
                 "quimpo: no se puede empezar: solo se pueden tener %llu archivos abiertos a la "
                 "vez (ulimit -n) y hacen falta %llu\n",
                 static_cast<unsigned long long>(l.rlim_cur),
                 static_cast<unsigned long long>(descriptores_min));
    return false;
}

}  // namespace

int arrancar(int argc, char** argv, const Juego& juego) {
    // The command line first: --help, --version and a mistake open nothing.
    const Analisis analisis = analizar_opciones(argc, argv);
    if (const auto estado = atender(analisis, stdout, stderr)) return *estado;
    const OpcionesPrograma& pedidas = analisis.opciones;
    if (!hay_descriptores(stderr)) return 1;
    // Sent only when the player asks, and nothing else runs.
    if (pedidas.enviar)
        return enviar_grabacion(*pedidas.enviar, pedidas.enviar_archivo.value_or(archivo_ultima),
                                stdout, stderr);
    if (pedidas.reproducir && pedidas.sin_ventana)
        return reproducir_sin_ventana(*pedidas.reproducir, carpetas_de_datos(*pedidas.reproducir),
                                      juego, stdout, stderr);
    // A recording is never written over the game's own files or through
    // anything that is not a regular file.
    if (pedidas.grabar)
        if (const auto porque = grabacion_refusada(*pedidas.grabar, ruta_ajustes(), juego)) {
            std::fprintf(stderr, "quimpo: %s\n", porque->c_str());
            return 2;
        }
    // Ctrl+C and SIGTERM are handled from here on (they close the window like
    // its close button, and a replay's private folder goes with the normal
    // end), not by SDL.
    Senales senales;
    // A replay's file is read before anything opens: a bad one shows nothing.
    std::unique_ptr<Sesion> sesion;
    if (pedidas.reproducir) {
        std::string error;
        sesion = Sesion::reproducir(*pedidas.reproducir, carpetas_de_datos(*pedidas.reproducir),
                                    juego, error);
        if (!sesion) {
            std::fprintf(stderr, "quimpo: %s\n", error.c_str());
            return 2;
        }
    }
    const int velocidad = pedidas.velocidad.value_or(velocidad_del_entorno());
    AjustesVentana ajustes;
    ajustes.ruta = ruta_ajustes();
    if (ajustes.ruta) ajustes.archivo = cargar_ajustes(*ajustes.ruta, stderr);
    ajustes.efectivos = ajustes.archivo;
    aplicar(pedidas, ajustes.efectivos);

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto hay = [](const char* variable) {
        const char* v = SDL_getenv(variable);
        return v && *v;
    };
    if (!hay("DISPLAY") && !hay("WAYLAND_DISPLAY") && !hay("SDL_VIDEODRIVER")) {
        std::fputs(
            "quimpo: no se puede abrir la ventana: no hay pantalla (DISPLAY no tiene valor)\n",
            stderr);
        return 1;
    }
    // An X display and no Wayland one: X it is (no noise from other drivers
    // when that display cannot be reached).
    if (hay("DISPLAY") && !hay("WAYLAND_DISPLAY") && !hay("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quimpo: no se puede abrir la ventana: no hay pantalla (%s)\n",
                     SDL_GetError());
        return 1;
    }
    // SDL falls back to a display of its own that nobody sees; only take it
    // when it was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !hay("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        std::fputs("quimpo: no se puede abrir la ventana: no se llega a ninguna pantalla\n",
                   stderr);
        return 1;
    }
    int estado = 1;
    try {
        std::string error;
        Opciones opciones;
        AnfitrionSdl anfitrion(error, opciones.carpeta, std::move(ajustes));
        if (!anfitrion.ventana()) {
            std::fprintf(stderr, "quimpo: no se puede abrir la ventana: %s\n", error.c_str());
        } else {
            opciones.velocidad = velocidad;
            // A replay runs at its own speed on the recorded machine; a run
            // records itself.
            AnfitrionAlRitmo al_ritmo(anfitrion, velocidad);
            if (pedidas.reproducir) anfitrion.sin_sujetar();
            // A replay's recorded screenshots are not the player's: kept only
            // in a folder asked for by name.
            if (const char* fotos = SDL_getenv("QUIMPO_FOTOS_REPRODUCCION"); fotos && *fotos)
                anfitrion.fotos_de_reproduccion(fotos);
            if (!sesion)
                sesion = Sesion::grabar(opciones, pedidas.grabar.value_or(std::filesystem::path{}),
                                        version_programa(), juego);
            Anfitrion& host = pedidas.reproducir ? static_cast<Anfitrion&>(al_ritmo) : anfitrion;
            Maquina m(host, sesion ? sesion->opciones(opciones) : opciones);
            m.cinta = sesion ? &sesion->cinta() : nullptr;
            estado = ejecutar(m, juego.programa);
            if (sesion) estado = sesion->acabar(m, estado, stderr);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quimpo: %s\n", e.what());
        estado = 1;
    }
    SDL_Quit();
    return estado;
}

}  // namespace plataforma::sdl
