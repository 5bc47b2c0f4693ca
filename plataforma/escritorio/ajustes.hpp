// The player's settings that last from one run to the next: a short commented
// text file of "clave = valor" lines in the user's configuration folder,
// ${XDG_CONFIG_HOME:-~/.config}/quimpo/quimpo.conf. Read at start (the command
// line wins over it), written again when the player changes a setting in the
// window. Nothing in it reaches the game: it is how the host shows and sounds.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/escritorio/opciones_programa.hpp"
#include "plataforma/maquina/volumen.hpp"

namespace plataforma {

struct Ajustes {
    bool pantalla_completa = false;
    Escala escala{};
    int ancho_ventana = 0, alto_ventana = 0;  // 0 x 0: chosen from the desktop
    bool pausa_sin_foco = true;               // losing the focus or minimising pauses
    int volumen = 100;                        // percent, in steps of paso_volumen
    bool silencio = false;
    // The mouse: the window's pointer on the game's pixels (absoluto), or the
    // mouse's own motion moving the game's pointer (relativo), the same at
    // any window size.
    bool raton_relativo = false;
    bool operator==(const Ajustes&) const = default;

    static constexpr int paso_volumen = Volumen::paso;
    static constexpr int ventana_min = 320, ventana_max = 16384;
    // A settings file is a few hundred bytes; one beyond this is not one.
    static constexpr std::size_t archivo_max = 64 * 1024;
};

struct LecturaAjustes {
    Ajustes ajustes;
    // One line each, "NOMBRE:LINEA: what is wrong; what is taken instead".
    std::vector<std::string> avisos;
};

// Reads a settings file's text; `nombre` names it in the warnings. A line that
// is not understood keeps that setting's default.
LecturaAjustes leer_ajustes(std::string_view texto, std::string_view nombre);
// The file's text for `a`, with its comments.
std::string escribir_ajustes(const Ajustes& a);

// Where the file lives, from the values of XDG_CONFIG_HOME and HOME (null or
// empty when unset); nothing when neither gives a folder.
std::optional<std::filesystem::path> ruta_ajustes(const char* xdg_config_home, const char* home);
std::optional<std::filesystem::path> ruta_ajustes();  // from the environment

// Reads the file at `ruta`; a missing file gives the defaults quietly, each
// warning is a line on `errores`. Only a regular file of at most archivo_max
// bytes is read (without waiting); anything else is one warning line and the
// defaults.
Ajustes cargar_ajustes(const std::filesystem::path& ruta, std::FILE* errores);
// Writes the file whole (a new file beside it renamed over the old one, or
// over a link by that name), making its folder when needed; a name held by
// anything but a regular file or a link is not written. On failure `error`
// says why.
bool guardar_ajustes(const std::filesystem::path& ruta, const Ajustes& a, std::string& error);

// The command line over the file.
void aplicar(const OpcionesPrograma& o, Ajustes& a);

}  // namespace plataforma
