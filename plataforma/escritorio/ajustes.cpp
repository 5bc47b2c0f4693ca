/*
 * Reads, writes and stores the window's settings as a text file of key and value lines. The table
 * claves drives both directions: leer_ajustes looks each key up in it and escribir_ajustes walks
 * it from top to bottom, so a setting is added by adding a row. cargar_ajustes and guardar_ajustes
 * wrap those two with the file handling, and aplicar lays the command line's options over the
 * result. Trouble while loading ends in default values and a warning, while trouble in saving is
 * returned to the caller as text.
 */
#include "plataforma/escritorio/ajustes.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/disco.hpp"

namespace plataforma {

namespace {

// Further warnings are only counted, and one closing line gives their number, so a file full of
// bad lines yields at most eleven.
constexpr std::size_t avisos_max = 10;

// The carriage return counts as blank, so a file with CRLF line ends reads the same as one
// without. The line feed is not in the list because leer_ajustes has already split the text at it.
std::string_view recortar(std::string_view s) {
    auto blanco = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
    while (!s.empty() && blanco(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters change; the bytes of an accented UTF-8 letter pass through as they are.
std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// The third spelling is what minusculas makes of an all-capitals yes: it lowers the S and leaves
// the accented capital alone.
std::optional<bool> si_no(std::string_view v) {
    const std::string t = minusculas(v);
    if (t == "si" || t == "sí" || t == "sÍ") return true;
    if (t == "no") return false;
    return std::nullopt;
}
std::string si_no(bool b) {
    return b ? "si" : "no";
}

// Takes digits only, so a sign or an inner space is refused, while leading zeros are fine: "007"
// gives 7. The limit of five characters keeps n at 99999 or below, so the sum cannot overflow
// before the range is checked.
std::optional<int> entero(std::string_view v, int min, int max) {
    if (v.empty() || v.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < min || n > max) return std::nullopt;
    return n;
}

// One setting. leer stores a value and returns true, or returns false and leaves the settings
// untouched. escribir has to give text that leer accepts, because leer_ajustes passes a default
// through both.
struct Clave {
    std::string_view nombre;
    const char* comentario;  // above the line in the written file
    const char* valores;     // what it takes, for the warnings
    bool (*leer)(Ajustes&, std::string_view);
    std::string (*escribir)(const Ajustes&);
};

// The order of the rows is the order of the written file.
constexpr Clave claves[] = {
    {"pantalla_completa", "si o no: empezar a pantalla completa (Alt+Intro cambia)", "si o no",
     [](Ajustes& a, std::string_view v) {
         const auto b = si_no(v);
         if (b) a.pantalla_completa = *b;
         return b.has_value();
     },
     [](const Ajustes& a) { return si_no(a.pantalla_completa); }},
    {"escala",
     "1 a 8 (la ventana N veces 640 x 480), entera (solo escalas enteras, con\n"
     "bordes) o ajustada (la mayor imagen 4:3 que quepa)",
     "un número del 1 al 8, entera o ajustada",
     [](Ajustes& a, std::string_view v) {
         const auto e = escala_de(minusculas(v));
         if (e) a.escala = *e;
         return e.has_value();
     },
     [](const Ajustes& a) { return texto_de(a.escala); }},
    {"medidas_ventana",
     "ANCHOxALTO de la ventana en píxeles, o auto (según el escritorio); con\n"
     "una escala de número manda la escala",
     "ANCHOxALTO (de 320 a 16384) o auto",
     [](Ajustes& a, std::string_view v) {
         const std::string t = minusculas(v);
         if (t == "auto") {
             // Zero in both stands for auto, and the writer below turns it back into that word.
             a.ancho_ventana = a.alto_ventana = 0;
             return true;
         }
         const auto x = t.find('x');
         if (x == std::string::npos) return false;
         // Each side is trimmed on its own, so "800 x 600" is taken too. Both numbers are checked
         // before either is stored, so a bad height cannot leave a new width behind.
         const auto w = entero(recortar(std::string_view(t).substr(0, x)), Ajustes::ventana_min,
                               Ajustes::ventana_max);
         const auto h = entero(recortar(std::string_view(t).substr(x + 1)), Ajustes::ventana_min,
                               Ajustes::ventana_max);
         if (!w || !h) return false;
         a.ancho_ventana = *w;
         a.alto_ventana = *h;
         return true;
     },
     [](const Ajustes& a) {
         if (a.ancho_ventana <= 0 || a.alto_ventana <= 0) return std::string("auto");
         return std::to_string(a.ancho_ventana) + "x" + std::to_string(a.alto_ventana);
     }},
    {"pausa_sin_foco", "si o no: pausa al perder el foco o al minimizar la ventana", "si o no",
     [](Ajustes& a, std::string_view v) {
         const auto b = si_no(v);
         if (b) a.pausa_sin_foco = *b;
         return b.has_value();
     },
     [](const Ajustes& a) { return si_no(a.pausa_sin_foco); }},
    {"volumen", "0 a 100 (F7 baja, F8 sube)", "un número del 0 al 100",
     [](Ajustes& a, std::string_view v) {
         // A number out of range is refused, not clamped: 101 leaves the volume to the default.
         const auto n = entero(v, 0, 100);
         if (n) a.volumen = *n;
         return n.has_value();
     },
     [](const Ajustes& a) { return std::to_string(a.volumen); }},
    {"silencio", "si o no: sin sonido (F9 cambia)", "si o no",
     [](Ajustes& a, std::string_view v) {
         const auto b = si_no(v);
         if (b) a.silencio = *b;
         return b.has_value();
     },
     [](const Ajustes& a) { return si_no(a.silencio); }},
    {"raton",
     "absoluto (el cañón va adonde esté el puntero en la ventana) o relativo\n"
     "(lo mueve el movimiento del ratón, igual con cualquier tamaño de ventana)",
     "absoluto o relativo",
     [](Ajustes& a, std::string_view v) {
         const auto r = raton_relativo_de(minusculas(v));
         if (r) a.raton_relativo = *r;
         return r.has_value();
     },
     [](const Ajustes& a) { return texto_raton(a.raton_relativo); }},
};

}  // namespace

// Starts from the defaults and lets each good line overwrite its setting, so the last line for a
// key decides. A bad line costs a warning and the reading goes on.
LecturaAjustes leer_ajustes(std::string_view texto, std::string_view nombre) {
    LecturaAjustes r;
    std::size_t omitidos = 0;
    auto avisar = [&](int linea, const std::string& que) {
        if (r.avisos.size() < avisos_max)
            r.avisos.push_back(std::string(nombre) + ":" + std::to_string(linea) + ": " + que);
        else
            ++omitidos;
    };
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);  // a UTF-8 mark
    int linea = 0;
    while (!texto.empty()) {
        // Blank and comment lines count as well, so that the numbers in the warnings match the
        // file.
        ++linea;
        const auto fin = texto.find('\n');
        std::string_view l = texto.substr(0, fin);
        // A last line without a line feed takes all that is left, which ends the loop.
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        // The mark cuts the line wherever it stands: "volumen = 40 # bajo" reads as 40. No value
        // can therefore contain one.
        if (const auto c = l.find('#'); c != std::string_view::npos) l = l.substr(0, c);
        l = recortar(l);
        if (l.empty()) continue;
        const auto igual = l.find('=');
        if (igual == std::string_view::npos) {
            avisar(linea, "no es una línea «clave = valor»: \"" + mostrable(l) + "\"; se ignora");
            continue;
        }
        const std::string_view clave = recortar(l.substr(0, igual));
        const std::string_view valor = recortar(l.substr(igual + 1));
        const Clave* k = nullptr;
        for (const Clave& c : claves)
            if (c.nombre == clave) k = &c;
        if (!k) {
            avisar(linea, "clave desconocida \"" + mostrable(clave) + "\"; se ignora");
            continue;
        }
        if (!k->leer(r.ajustes, valor)) {
            // The default, not whatever an earlier line said.
            Ajustes omision;
            // The table reaches a field only through text, so the default is written out and read
            // back in. With "volumen = 30" and later "volumen = 200", the result is the default
            // volume, not 30.
            k->leer(r.ajustes, k->escribir(omision));
            avisar(linea, "valor no válido para " + std::string(k->nombre) + ": \"" +
                              mostrable(valor) + "\" (" + k->valores + "); se toma " +
                              k->escribir(omision));
        }
    }
    if (omitidos > 0)
        r.avisos.push_back(std::string(nombre) + ": " + std::to_string(omitidos) +
                           " avisos más; el archivo parece dañado");
    return r;
}

// Builds the whole file from the settings alone, so comments or unknown keys that someone added by
// hand are not carried over.
std::string escribir_ajustes(const Ajustes& a) {
    std::string s =
        "# Ajustes de TIROMETRO (quimpo). El juego vuelve a escribir este archivo\n"
        "# cuando se cambian en la ventana; las opciones de la línea de órdenes\n"
        "# mandan sobre él. Vea quimpo(6).\n";
    for (const Clave& k : claves) {
        s += "\n# ";
        // Each line of a longer comment gets its own mark; without it the second line would be
        // read back as a setting.
        for (const char* c = k.comentario; *c; ++c)
            s += *c == '\n' ? std::string("\n# ") : std::string(1, *c);
        s += "\n" + std::string(k.nombre) + " = " + k.escribir(a) + "\n";
    }
    return s;
}

// An empty HOME counts as unset. With neither variable usable there is no path, and the caller has
// to do without a file.
std::optional<std::filesystem::path> ruta_ajustes(const char* xdg, const char* home) {
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "quimpo" / "quimpo.conf";
    if (home && *home) return std::filesystem::path(home) / ".config" / "quimpo" / "quimpo.conf";
    return std::nullopt;
}

std::optional<std::filesystem::path> ruta_ajustes() {
    return ruta_ajustes(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

namespace {

// Writes all of `texto`, whatever the pieces a write takes.

std::string causa_ajustes(int numero) {
    // abrir_regular's word for a pipe, a device or a socket
    return numero == EINVAL ? "no es un archivo normal" : causa(numero);
}

}  // namespace

// Returns either what the whole file says or plain defaults, never settings from a file read
// halfway.
Ajustes cargar_ajustes(const std::filesystem::path& ruta, std::FILE* errores) {
    auto avisar = [&](const std::string& por_que) {
        std::fprintf(errores,
                     "quimpo: no se pueden leer los ajustes de %s: %s; se toman los valores por "
                     "omisión\n",
                     ruta.c_str(), por_que.c_str());
        return Ajustes{};
    };
    // Only a regular file, opened without waiting (a pipe or a device by
    // that name would block or never end), and no more of it than a
    // settings file can hold.
    const int fd = abrir_regular(ruta, O_RDONLY);
    if (fd < 0) {
        // No file yet is an ordinary start, so it gives the defaults without a warning.
        if (errno == ENOENT) return {};
        return avisar(causa_ajustes(errno));
    }
    std::string texto;
    char trozo[4096];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, trozo, sizeof trozo);
        // A signal can interrupt the read before any data arrives; that is no failure, and the
        // read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        texto.append(trozo, std::size_t(n));
        // Checked after each piece, so at most one piece beyond the limit is ever held. A file of
        // exactly archivo_max bytes is still accepted.
        if (texto.size() > Ajustes::archivo_max) break;
    }
    ::close(fd);
    if (error != 0) return avisar(causa(error));
    if (texto.size() > Ajustes::archivo_max)
        return avisar("es demasiado grande (más de " + std::to_string(Ajustes::archivo_max / 1024) +
                      " KiB)");
    LecturaAjustes r = leer_ajustes(texto, ruta.string());
    for (const auto& a : r.avisos) std::fprintf(errores, "quimpo: %s\n", a.c_str());
    return r.ajustes;
}

// On failure, returns false with the reason in `error`. The new text is complete and closed before
// it takes the name `ruta`.
bool guardar_ajustes(const std::filesystem::path& ruta, const Ajustes& a, std::string& error) {
    // What is there by that name: a regular file or a link is replaced (a
    // link's target is never written), anything else is left alone.
    struct stat st;
    // lstat looks at the link itself, where stat would report on its target. When it fails, as it
    // does if nothing is there yet, the checks are passed over and the later steps report any real
    // trouble.
    if (::lstat(ruta.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? causa(EISDIR) : "no es un archivo normal";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(ruta.parent_path(), ec);
    if (ec) {
        error = causa(ec);
        return false;
    }
    // Written beside under a hidden name, then put in place.
    std::filesystem::path nuevo;
    const int fd = crear_al_lado(ruta, nuevo);
    if (fd < 0) {
        error = causa(errno);
        return false;
    }
    const std::string texto = escribir_ajustes(a);
    const bool escrito =
        escribir_todo(fd, {reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()});
    // Kept now because the close below may overwrite the cause of a failed write.
    const int e = errno;
    // The order matters: the descriptor is closed in every case, since a late write error may show
    // only there, and the file is put in place only if both the writing and the closing went well.
    if (::close(fd) != 0 || !escrito || !poner_en_su_sitio(nuevo, ruta, false)) {
        error = causa(escrito ? errno : e);
        ::unlink(nuevo.c_str());
        return false;
    }
    return true;
}

// Only options that hold a value replace a setting, so this belongs after the file has been
// loaded; the others keep what the file said.
void aplicar(const OpcionesPrograma& o, Ajustes& a) {
    if (o.pantalla_completa) a.pantalla_completa = *o.pantalla_completa;
    if (o.escala) a.escala = *o.escala;
    if (o.raton_relativo) a.raton_relativo = *o.raton_relativo;
}

}  // namespace plataforma
