// The host's start-up: checks that there is a display to open a window on,
// brings SDL up, and runs a program on a machine in the window.
#include <cstdio>
#include <cstring>
#include <exception>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "plataforma/maquina.hpp"
#include "plataforma/sesion.hpp"
#include "plataforma/sdl/anfitrion_sdl.hpp"
#include "plataforma/sdl/arranque.hpp"
#include "plataforma/sdl/senales.hpp"

namespace plataforma::sdl {

// The program's version, as recordings carry it.
constexpr const char* version_programa = "quimpo 1.0.0";

namespace {

// What the command line asks of the run's recording.
struct Pedido {
    std::filesystem::path grabar;  // empty: the game folder's ultima.qgr
    std::optional<std::filesystem::path> reproducir;
    bool sin_ventana = false;
    std::optional<int> velocidad;
};

std::optional<Pedido> leer_pedido(int argc, char** argv) {
    Pedido p;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto valor = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quimpo: %s wants a value\n", argv[i]);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--grabar" || a == "--reproducir" || a == "--velocidad") {
            const char* v = valor();
            if (v == nullptr) return std::nullopt;
            if (a == "--grabar") {
                p.grabar = v;
            } else if (a == "--reproducir") {
                p.reproducir = v;
            } else if (auto n = velocidad_de(v)) {
                p.velocidad = *n;
            } else {
                std::fprintf(stderr,
                             "quimpo: --velocidad %s is not a whole number from 0 to 10000\n", v);
                return std::nullopt;
            }
        } else if (a == "--sin-ventana") {
            p.sin_ventana = true;
        } else {
            std::fprintf(stderr, "quimpo: unknown option %s\n", argv[i]);
            return std::nullopt;
        }
    }
    if (!p.grabar.empty() && p.reproducir) {
        std::fputs("quimpo: --grabar and --reproducir do not go together\n", stderr);
        return std::nullopt;
    }
    if (p.sin_ventana && !p.reproducir) {
        std::fputs("quimpo: --sin-ventana replays a recording: it goes with --reproducir FILE\n",
                   stderr);
        return std::nullopt;
    }
    return p;
}

}  // namespace

int arrancar(int argc, char** argv, int (*programa)()) {
    const auto pedido = leer_pedido(argc, argv);
    if (!pedido) return 2;
    const Opciones por_defecto;
    if (pedido->reproducir && pedido->sin_ventana)
        return reproducir_sin_ventana(*pedido->reproducir, por_defecto.carpeta, programa, stdout,
                                      stderr);
    // A replay's file is read before anything opens: a bad one shows nothing.
    std::unique_ptr<Sesion> sesion;
    if (pedido->reproducir) {
        std::string error;
        sesion = Sesion::reproducir(*pedido->reproducir, por_defecto.carpeta, error);
        if (!sesion) {
            std::fprintf(stderr, "quimpo: %s\n", error.c_str());
            return 2;
        }
    }
    const int velocidad = pedido->velocidad ? *pedido->velocidad : velocidad_del_entorno();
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
        AnfitrionSdl anfitrion(error, opciones.carpeta);
        if (!anfitrion.ventana()) {
            std::fprintf(stderr, "quimpo: cannot open the window: %s\n", error.c_str());
        } else {
            opciones.velocidad = velocidad;
            // A replay runs at its own speed on the recorded machine; a run
            // records itself.
            AnfitrionAlRitmo al_ritmo(anfitrion, velocidad);
            if (!sesion) sesion = Sesion::grabar(opciones, pedido->grabar, version_programa);
            Anfitrion& host = pedido->reproducir ? static_cast<Anfitrion&>(al_ritmo) : anfitrion;
            Maquina m(host, sesion ? sesion->opciones(opciones) : opciones);
            m.cinta = sesion ? &sesion->cinta() : nullptr;
            estado = ejecutar(m, programa);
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
