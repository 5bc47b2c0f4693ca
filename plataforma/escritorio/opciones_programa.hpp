// The program's command line: the options of the host that runs the game (the
// game itself takes none). Parsed before anything opens, from one table of
// options, so that --help, --version and a mistake never open a window.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

// How the picture fills the window.
struct Escala {
    enum class Modo {
        veces,     // the window opens `veces` times the screen; whole multiples only
        entera,    // whole multiples only, with black borders around
        ajustada,  // the largest 4:3 picture that fits
    };
    Modo modo = Modo::ajustada;
    int veces = 0;  // 1 .. veces_max with Modo::veces
    static constexpr int veces_max = 8;
    bool operator==(const Escala&) const = default;
};
// "1" .. "8", "entera" or "ajustada"; nothing for anything else.
std::optional<Escala> escala_de(std::string_view texto);
std::string texto_de(const Escala& e);
// The mouse's mode: "absoluto" (false) or "relativo" (true).
std::optional<bool> raton_relativo_de(std::string_view texto);
std::string texto_raton(bool relativo);

// What the command line asked for; an option not given is empty (the settings
// file or the default decides).
struct OpcionesPrograma {
    std::optional<bool> pantalla_completa;
    std::optional<Escala> escala;
    std::optional<bool> raton_relativo;                   // --raton relativo
    std::optional<int> velocidad;                         // as QUIMPO_VELOCIDAD, which it overrides
    std::optional<std::filesystem::path> grabar;          // record the run into this file
    std::optional<std::filesystem::path> reproducir;      // replay this recording
    bool sin_ventana = false;                             // replay with no window, at full speed
    std::optional<std::string> enviar;                    // send a recording to this hall of fame
    std::optional<std::filesystem::path> enviar_archivo;  // ... this one (else the last run's)
    bool operator==(const OpcionesPrograma&) const = default;
};
// The options as words of a command line that gives them back, one word each
// (--option=value), in the table's order.
std::vector<std::string> palabras_de(const OpcionesPrograma& o);

struct Analisis {
    enum class Accion { jugar, ayuda, version, error };
    Accion accion = Accion::jugar;
    OpcionesPrograma opciones;
    std::string error;  // with Accion::error: what is wrong, one line without its end
    // --solo-comprobar came first: the rest is only checked (see atender).
    bool solo_comprobar = false;
};

// `argumentos` are the words after the program's name. A first word
// --solo-comprobar is for the player's launcher, which checks the command line
// with the program before it prepares the game folder; it is not in the help.
Analisis analizar_opciones(std::span<const std::string_view> argumentos);
Analisis analizar_opciones(int argc, char** argv);

// A value as a message shows it back: control characters as '?', and no more
// than a line's worth.
std::string mostrable(std::string_view v);

std::string texto_ayuda();
std::string texto_uso();
std::string texto_version();

// Does what the command line asks that is not playing: --help and --version
// print on `salida`, a mistake prints its line and the usage on `errores`.
// Returns the exit status then (0, or 2 for a mistake), nothing when the game
// is to start. After --solo-comprobar a mistake is the same, and otherwise
// only `salida` gets, each word ended by a NUL byte, what the program would
// do (jugar, ayuda or version) and, for jugar, the options as palabras_de
// writes them with the files' paths made whole (the launcher runs the game in
// another folder); the exit status is 0.
std::optional<int> atender(const Analisis& a, std::FILE* salida, std::FILE* errores);

}  // namespace plataforma
