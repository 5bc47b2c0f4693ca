/*
 * Turns the words of a command line into a checked Analisis, and back into words, and answers the
 * requests that need no game. One table of options drives both the parser and the help text, so a
 * row holds an option's name, its value, its help and the function that stores it. Parsing walks
 * the words from left to right, each row's function writing into the same Analisis, and
 * combinations are checked after the last word. The result goes to atender, which prints, reports
 * a mistake or lets the game start.
 */
#include "plataforma/escritorio/opciones_programa.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "plataforma/maquina/reloj.hpp"

#ifndef QUIMPO_VERSION
// Used when the build defines no version. It has to be a string literal, because texto_version
// joins it to its neighbours by literal concatenation.
#define QUIMPO_VERSION "0"
#endif

namespace plataforma {

std::string mostrable(std::string_view v) {
    std::string s;
    // The cast matters where char is signed: the bytes of an accented letter would be negative
    // there, fall below 0x20 and turn into '?'.
    for (char c : v.substr(0, 40))
        s += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    // The limit counts bytes: a value of 40 comes back whole, one of 41 as its first 40 and the
    // dots.
    if (v.size() > 40) s += "...";
    return s;
}

namespace {

// An empty value is refused and leaves destino alone, so "--grabar=" is a mistake and not a
// recording without a name.
bool poner_ruta(std::optional<std::filesystem::path>& destino, std::string_view v) {
    if (v.empty()) return false;
    destino = std::filesystem::path(std::string(v));
    return true;
}

// One row of the table. The functions capture nothing, so they convert to plain pointers and the
// table can be constexpr. A row whose function can return false needs a text in admite, since the
// parser appends it to the error without testing for nullptr.
struct Opcion {
    std::string_view nombre;
    const char* valor;   // the value's name in the help; nullptr when it takes none
    const char* ayuda;   // lines after the first are indented under it
    const char* admite;  // what the value may be, for a mistake's line
    // Takes the value (empty for an option without one); false when it is bad.
    bool (*poner)(Analisis&, std::string_view);
};

// The help lists the rows in this order. Each function assigns, so a repeated option keeps its
// last value: --ventana after --pantalla-completa gives a window, because both write the same
// field.
constexpr Opcion opciones[] = {
    {"--pantalla-completa", nullptr, "empieza a pantalla completa", nullptr,
     [](Analisis& a, std::string_view) {
         a.opciones.pantalla_completa = true;
         return true;
     }},
    {"--ventana", nullptr, "empieza en una ventana", nullptr,
     [](Analisis& a, std::string_view) {
         a.opciones.pantalla_completa = false;
         return true;
     }},
    {"--escala", "N|entera|ajustada",
     "la ventana N veces 640 x 480 (N de 1 a 8),\n"
     "solo escalas enteras, con bordes, o la mayor\n"
     "imagen 4:3 que quepa (por omisión)",
     "un número del 1 al 8, entera o ajustada",
     [](Analisis& a, std::string_view v) {
         // A bad text leaves the field empty, and that emptiness is the failure reported. What was
         // stored does not matter then, because the parser answers with a new Analisis.
         a.opciones.escala = escala_de(v);
         return a.opciones.escala.has_value();
     }},
    {"--raton", "absoluto|relativo",
     "el cañón va adonde esté el puntero (por\n"
     "omisión) o lo mueve el movimiento del ratón",
     "absoluto o relativo",
     [](Analisis& a, std::string_view v) {
         a.opciones.raton_relativo = raton_relativo_de(v);
         return a.opciones.raton_relativo.has_value();
     }},
    {"--velocidad", "N",
     "velocidad del PC emulado en % (0 = sin límite,\n"
     "hasta 10000); por omisión 100 o QUIMPO_VELOCIDAD",
     "un número del 0 al 10000",
     [](Analisis& a, std::string_view v) {
         a.opciones.velocidad = velocidad_de(v);
         return a.opciones.velocidad.has_value();
     }},
    {"--grabar", "ARCHIVO", "graba la partida en ARCHIVO", "un nombre de archivo",
     [](Analisis& a, std::string_view v) { return poner_ruta(a.opciones.grabar, v); }},
    {"--reproducir", "ARCHIVO", "reproduce la grabación ARCHIVO", "un nombre de archivo",
     [](Analisis& a, std::string_view v) { return poner_ruta(a.opciones.reproducir, v); }},
    {"--sin-ventana", nullptr, "con --reproducir: sin ventana, lo más rápido\nposible", nullptr,
     [](Analisis& a, std::string_view) {
         a.opciones.sin_ventana = true;
         return true;
     }},
    {"--enviar", "URL [ARCHIVO]",
     "envía la grabación ARCHIVO (la de la última\n"
     "partida, ultima.qgr, si no se dice) al salón de\n"
     "la fama de URL, que la comprueba reproduciéndola",
     "una dirección http:// o https://",
     [](Analisis& a, std::string_view v) {
         if (!v.starts_with("http://") && !v.starts_with("https://")) return false;
         a.opciones.enviar = std::string(v);
         return true;
     }},
    {"--help", nullptr, "muestra esta ayuda y termina", nullptr,
     [](Analisis& a, std::string_view) {
         a.accion = Analisis::Accion::ayuda;
         return true;
     }},
    {"--version", nullptr, "muestra la versión y termina", nullptr,
     [](Analisis& a, std::string_view) {
         // Help wins in either order: --help overwrites a version request, and --version leaves a
         // help request as it is.
         if (a.accion != Analisis::Accion::ayuda) a.accion = Analisis::Accion::version;
         return true;
     }},
};

// Starts from an empty Analisis, so nothing read before the mistake survives it, not even an
// earlier --help.
Analisis fallo(std::string texto) {
    Analisis a;
    a.accion = Analisis::Accion::error;
    a.error = std::move(texto);
    return a;
}

}  // namespace

std::optional<Escala> escala_de(std::string_view t) {
    if (t == "entera") return Escala{Escala::Modo::entera, 0};
    if (t == "ajustada") return Escala{Escala::Modo::ajustada, 0};
    // One character is enough while veces_max has a single digit. With 8 the upper bound is '8',
    // so "3" gives 3, while "0", "9" and "03" are refused.
    if (t.size() == 1 && t[0] >= '1' && t[0] <= '0' + Escala::veces_max)
        return Escala{Escala::Modo::veces, t[0] - '0'};
    return std::nullopt;
}

std::string texto_de(const Escala& e) {
    switch (e.modo) {
        case Escala::Modo::veces:
            return std::to_string(e.veces);
        case Escala::Modo::entera:
            return "entera";
        // Goes on to the last return, which gives the function a result on every path.
        case Escala::Modo::ajustada:
            break;
    }
    return "ajustada";
}

std::optional<bool> raton_relativo_de(std::string_view t) {
    if (t == "absoluto") return false;
    if (t == "relativo") return true;
    return std::nullopt;
}

std::string texto_raton(bool relativo) {
    return relativo ? "relativo" : "absoluto";
}

namespace {

// Stops at the first mistake. With "--escala 2" the first word has no '=', so the value comes from
// the second, i moves past it and the row's function stores Modo::veces with 2.
Analisis analizar(std::span<const std::string_view> argumentos) {
    Analisis a;
    bool tras_enviar = false;  // the word before was --enviar and its URL
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        // The test below clears tras_enviar whatever the word is, so only the word right after the
        // URL can be the file. A word with a leading dash is read as an option instead, and an
        // empty one ends as a surplus argument.
        std::string_view palabra = argumentos[i];
        // --enviar's file, when it has one, is the word after its URL.
        if (std::exchange(tras_enviar, false) && !palabra.empty() && !palabra.starts_with("-")) {
            a.opciones.enviar_archivo = std::filesystem::path(std::string(palabra));
            continue;
        }
        // There are no short options, so "-x" and a lone "-" stop here. A bare "--" passes and
        // fails later, when the table has no such name.
        if (palabra.starts_with("-") && !palabra.starts_with("--"))
            return fallo("opción desconocida: \"" + mostrable(palabra) + "\"");
        if (!palabra.starts_with("--"))
            return fallo("argumento de más: \"" + mostrable(palabra) +
                         "\" (el juego no toma argumentos, solo opciones)");
        // --opcion=valor or --opcion valor.
        std::optional<std::string_view> valor;
        // Cuts at the first '=', so a value may hold more of them: "--grabar=a=b.qgr" names the
        // file a=b.qgr. With nothing after the sign the value is present but empty, which is not
        // the same as having none.
        if (const auto igual = palabra.find('='); igual != std::string_view::npos) {
            valor = palabra.substr(igual + 1);
            palabra = palabra.substr(0, igual);
        }
        // The whole name has to match; abbreviations are not accepted.
        const Opcion* o = nullptr;
        for (const Opcion& k : opciones)
            if (k.nombre == palabra) o = &k;
        if (!o) return fallo("opción desconocida: \"" + mostrable(palabra) + "\"");
        const std::string nombre(o->nombre);
        // Tests that a value is present, not what it holds, so "--ventana=" is refused too.
        if (!o->valor && valor) return fallo(nombre + " no lleva valor");
        if (o->valor && !valor) {
            if (i + 1 >= argumentos.size())
                return fallo("a " + nombre + " le falta su valor (" + o->valor + ")");
            // Takes the next word whatever it looks like, even one that starts with dashes, and
            // steps i over it so that the loop does not read it again as an option.
            valor = argumentos[++i];
        }
        // The message may read *valor, because only the rows that take a value can return false,
        // and those have one by now.
        if (!o->poner(a, valor.value_or("")))
            return fallo("valor no válido para " + nombre + ": \"" + mostrable(*valor) + "\" (" +
                         o->admite + ")");
        tras_enviar = nombre == "--enviar";
    }
    // Help and version skip the checks of combinations, so "--help --sin-ventana" still shows the
    // help. Each word has been parsed all the same, and a bad one has already returned its error.
    if (a.accion != Analisis::Accion::jugar) return a;
    const OpcionesPrograma& o = a.opciones;
    // These checks wait for the end of the loop so that the order of the options makes no
    // difference.
    if (o.sin_ventana && !o.reproducir) return fallo("--sin-ventana solo vale con --reproducir");
    if (o.grabar && o.reproducir) return fallo("--grabar y --reproducir no van juntas");
    if (o.enviar && (o.grabar || o.reproducir))
        return fallo("--enviar no va con --grabar ni con --reproducir");
    return a;
}

}  // namespace

Analisis analizar_opciones(std::span<const std::string_view> argumentos) {
    // Recognised as the first word alone. Anywhere else it reaches the table, which does not hold
    // it, and is an unknown option.
    if (argumentos.empty() || argumentos[0] != "--solo-comprobar") return analizar(argumentos);
    Analisis a = analizar(argumentos.subspan(1));
    a.solo_comprobar = true;
    return a;
}

std::vector<std::string> palabras_de(const OpcionesPrograma& o) {
    std::vector<std::string> p;
    // Three states: empty adds no word, while true and false each have an option of their own.
    if (o.pantalla_completa)
        p.push_back(*o.pantalla_completa ? "--pantalla-completa" : "--ventana");
    if (o.escala) p.push_back("--escala=" + texto_de(*o.escala));
    if (o.velocidad) p.push_back("--velocidad=" + std::to_string(*o.velocidad));
    if (o.raton_relativo) p.push_back("--raton=" + texto_raton(*o.raton_relativo));
    if (o.grabar) p.push_back("--grabar=" + o.grabar->string());
    if (o.reproducir) p.push_back("--reproducir=" + o.reproducir->string());
    if (o.sin_ventana) p.push_back("--sin-ventana");
    if (o.enviar) p.push_back("--enviar=" + *o.enviar);
    // Has to follow --enviar directly, where the parser looks for it. Without --enviar the word
    // would be read as a surplus argument, so it is left out.
    if (o.enviar && o.enviar_archivo) p.push_back(o.enviar_archivo->string());
    return p;
}

Analisis analizar_opciones(int argc, char** argv) {
    std::vector<std::string_view> palabras;
    // Skips argv[0], the program's name. The views point into argv, while the Analisis keeps
    // strings and paths of its own.
    for (int i = 1; i < argc; ++i) palabras.emplace_back(argv[i]);
    return analizar_opciones(palabras);
}

std::string texto_uso() {
    return "Uso: quimpo [OPCIÓN]...\n"
           "Pruebe «quimpo --help» para más información.\n";
}

std::string texto_ayuda() {
    std::string s =
        "Uso: quimpo [OPCIÓN]...\n"
        "TIROMETRO: dale a la cara que cruza la pantalla con el cañón antes de que\n"
        "llegue abajo. El ratón mueve el cañón y su botón izquierdo dispara.\n"
        "\n"
        "Opciones:\n";
    // Width of the option column. "  --ventana" is 11 characters and is padded to 30; a head of 30
    // or more would still get one space before its help.
    constexpr std::size_t columna = 30;
    for (const Opcion& o : opciones) {
        std::string cabeza = "  " + std::string(o.nombre);
        if (o.valor) cabeza += std::string(" ") + o.valor;
        // Characters, not bytes, count for the column (the values are ASCII).
        cabeza.resize(std::max(columna, cabeza.size() + 1), ' ');
        s += cabeza;
        for (const char* c = o.ayuda; *c; ++c) {
            s += *c;
            // Indents the next line of the help to the column where the first one began.
            if (*c == '\n') s += std::string(columna, ' ');
        }
        s += '\n';
    }
    s += "\n"
         "Teclas de la ventana:\n"
         "  Pausa o F10    pausa el juego y lo deja seguir\n"
         "  F7, F8         bajan y suben el volumen\n"
         "  F9             quita el sonido y lo devuelve\n"
         "  Alt+Intro      pantalla completa y vuelta\n"
         "  F12            guarda la pantalla como quimpo-NNNN.png en la carpeta\n"
         "                 del juego\n"
         "\n"
         "Los ajustes duran en ${XDG_CONFIG_HOME:-~/.config}/quimpo/quimpo.conf; las\n"
         "opciones mandan sobre ellos. Vea también quimpo(6).\n";
    return s;
}

std::string texto_version() {
    return "quimpo (TIROMETRO) " QUIMPO_VERSION "\n";
}

namespace {

// What --solo-comprobar answers.
int responder(const Analisis& a, std::FILE* salida, std::FILE* errores) {
    std::vector<std::string> p;
    switch (a.accion) {
        case Analisis::Accion::ayuda:
            p = {"ayuda"};
            break;
        case Analisis::Accion::version:
            p = {"version"};
            break;
        // Only jugar arrives here, since atender keeps errors away from this function.
        default: {
            // A copy, because the paths are rewritten and the Analisis is const.
            OpcionesPrograma o = a.opciones;
            std::error_code ec;
            for (auto* ruta : {&o.grabar, &o.reproducir, &o.enviar_archivo})
                if (*ruta) *ruta = std::filesystem::absolute(**ruta, ec);
            if (ec) {
                std::fprintf(errores, "quimpo: no se sabe en qué carpeta se está: %s\n",
                             ec.message().c_str());
                return 1;
            }
            p = palabras_de(o);
            p.insert(p.begin(), "jugar");
        }
    }
    // Writes size() + 1 bytes to include the NUL that c_str() guarantees. With that as separator,
    // spaces and line breaks inside a path reach the reader intact.
    for (const std::string& w : p) std::fwrite(w.c_str(), 1, w.size() + 1, salida);
    return std::fflush(salida) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> atender(const Analisis& a, std::FILE* salida, std::FILE* errores) {
    // An error skips the launcher's answer and takes the same branch below as in a normal start,
    // so it reports the same text and status in both.
    if (a.solo_comprobar && a.accion != Analisis::Accion::error)
        return responder(a, salida, errores);
    switch (a.accion) {
        case Analisis::Accion::jugar:
            return std::nullopt;
        case Analisis::Accion::ayuda:
            std::fputs(texto_ayuda().c_str(), salida);
            break;
        case Analisis::Accion::version:
            std::fputs(texto_version().c_str(), salida);
            break;
        case Analisis::Accion::error:
            std::fprintf(errores, "quimpo: %s\n%s", a.error.c_str(), texto_uso().c_str());
            return 2;
    }
    // Flushing here brings a failed write, such as one to a full disk, into the exit status as 1
    // instead of losing it after the return.
    return std::fflush(salida) == 0 ? 0 : 1;
}

}  // namespace plataforma
