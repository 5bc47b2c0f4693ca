/*
 * Decides, from the command line and if need be the player's answer, whether the table of
 * champions may be emptied. The arguments are read first, from left to right, and help, version or
 * a mistake ends the run there. Only then is the question asked, in a terminal without --si. The
 * emptying itself is left to the caller, which goes on when no exit status comes back.
 */
#include "quimpocero/seguridad.hpp"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "comun/marcador_dat.hpp"
#include "quimpo/dispositivos/terminal.hpp"

#ifndef QUIMPO_VERSION
// Has to be a string literal: it is joined to its neighbours at compile time.
#define QUIMPO_VERSION "0"
#endif

namespace quimpocero {

namespace {

constexpr const char* ayuda =
    "Uso: quimpocero [--si]\n"
    "Vacía la tabla de campeones de TIROMETRO: escribe marcador.dat en la carpeta\n"
    "actual, con once puestos en blanco.\n"
    "\n"
    "  --si        la vacía sin preguntar\n"
    "  --help      muestra esta ayuda y termina\n"
    "  --version   muestra la versión y termina\n"
    "\n"
    "En un terminal pregunta antes (s para seguir); cuando su entrada no es un\n"
    "terminal, como en un guion, la vacía sin preguntar. La orden instalada\n"
    "(como «quimpo --vaciar-campeones») vacía la tabla de la carpeta del juego\n"
    "desde cualquier sitio. Vea quimpocero(6).\n";

constexpr const char* uso =
    "Uso: quimpocero [--si]\n"
    "Pruebe «quimpocero --help» para más información.\n";

// The file as the player knows it: its whole path.
std::string ruta_del_marcador() {
    std::error_code ec;
    const auto aqui = std::filesystem::current_path(ec);
    // Without a current folder the question still names the file, only without its path.
    if (ec) return comun::archivo_marcador;
    return (aqui / comun::archivo_marcador).string();
}

bool confirma() {
    quimpo::escribe_error("Se va a vaciar la tabla de campeones de " + ruta_del_marcador() +
                          ".\n¿Seguir? (s/N) ");
    const auto linea = quimpo::lee_linea();
    // No line at all counts as a no.
    if (!linea) {
        quimpo::escribe_error("\n");
        return false;
    }
    // Outer blanks and a trailing carriage return are dropped, so " si " is a yes; an empty line
    // is a no.
    std::string r = *linea;
    while (!r.empty() && (r.back() == '\r' || r.back() == ' ')) r.pop_back();
    while (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r == "s" || r == "S" || r == "si" || r == "Si" || r == "SI" || r == "sí" || r == "Sí" ||
           r == "SÍ";
}

}  // namespace

std::optional<int> antes_de_vaciar(int argc, char** argv) {
    const auto error = quimpo::escribe_error;
    const auto escribir = quimpo::escribe_salida;
    // --solo-comprobar first: the launcher asks what the rest would do before
    // it goes to the game folder; nothing is asked or emptied.
    const bool solo_comprobar = argc > 1 && std::strcmp(argv[1], "--solo-comprobar") == 0;
    bool sin_preguntar = false;
    for (int i = solo_comprobar ? 2 : 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0) {
            // The launcher's answers carry their closing NUL: 6 is the five letters of ayuda plus
            // that byte.
            escribir(solo_comprobar ? std::string("ayuda", 6) : ayuda);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            escribir(solo_comprobar ? std::string("version", 8)
                                    : "quimpocero (TIROMETRO) " QUIMPO_VERSION "\n");
            return 0;
        }
        if (std::strcmp(a, "--si") == 0) {
            sin_preguntar = true;
            continue;
        }
        // Nothing of the argument that could upset the terminal is echoed.
        std::string visto;
        // At most 40 bytes are shown; those from 0x80 up pass unchanged, so accented letters stay
        // readable.
        for (const char* c = a; *c && visto.size() < 40; ++c)
            visto += (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) ? '?' : *c;
        error(std::string("quimpocero: ") +
              (a[0] == '-' ? "opción desconocida" : "argumento de más") + ": \"" + visto +
              "\"; no se ha tocado nada\n" + uso);
        return 2;
    }
    if (solo_comprobar) {
        // Two NUL-ended words, 7 + 5 = 12 bytes; without the explicit length the string would stop
        // at the first NUL.
        escribir(sin_preguntar ? std::string("vaciar\0--si", 12) : std::string("vaciar", 7));
        return 0;
    }
    if (sin_preguntar || !quimpo::entrada_es_terminal()) return std::nullopt;
    if (confirma()) return std::nullopt;
    error("quimpocero: no se ha tocado nada\n");
    return 1;
}

}  // namespace quimpocero
