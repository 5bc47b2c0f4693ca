/*
 * Sets up a run that records itself or replays a recording, and clears up after it. A replay gets
 * a temporary folder filled with links to the game's data files and with the recorded table, and
 * its Sesion removes that folder when destroyed. The caller makes the Sesion, builds the machine
 * from its opciones, runs the game and passes the status through acabar; reproducir_sin_ventana
 * goes through that whole sequence. A signal reaches the headless replay through one atomic flag,
 * which its host polls whenever it sleeps or waits for input.
 */
#include "plataforma/escritorio/sesion.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "plataforma/cinta/inicio.hpp"
#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/disco.hpp"

// The installed data folder (the read-me and the fonts), for a replay.
#ifndef QUIMPO_DATOS
#define QUIMPO_DATOS ""
#endif

namespace plataforma {

namespace fs = std::filesystem;

namespace {

// The file as it is, or nothing when there is none (or it cannot be read).
std::optional<std::vector<std::uint8_t>> leer_archivo(const fs::path& p) {
    std::error_code ec;
    // Asks for the type first, so that a folder or a pipe, whose opening could wait, counts as no
    // file. The error_code form turns a missing path into false instead of an exception.
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)),
                                     std::istreambuf_iterator<char>());
}

// A fresh private folder under the temporary directory; `error` says why
// when none can be made.
std::optional<fs::path> carpeta_privada(std::string& error) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string plantilla = (base / "quimpo-reproduccion-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, and plantilla
    // holds the real path afterwards. The folder is created open to its owner only.
    if (::mkdtemp(plantilla.data()) == nullptr) {
        error = "no se puede crear la carpeta propia de la reproducción en " + base.string() +
                " (" + causa(errno) + ")";
        return std::nullopt;
    }
    return fs::path(plantilla);
}

bool es_dato(const Juego& juego, const std::string& nombre) {
    for (const auto& patron : juego.datos)
        if (coincide_patron(nombre, patron)) return true;
    return false;
}

// The game's data files in folder `c`, and which of its patterns it has none of.
struct Datos {
    std::vector<fs::path> archivos;
    std::vector<std::string> faltan;
};
Datos datos_de(const Juego& juego, const fs::path& c) {
    Datos d;
    // hay[i] belongs to juego.datos[i]. One pattern may match several files and one file several
    // patterns, so these flags, not the number of files, tell what is missing.
    std::vector<bool> hay(juego.datos.size(), false);
    std::error_code ec;
    // A folder that cannot be opened gives an empty walk instead of an exception, and each pattern
    // then ends up in faltan.
    for (const auto& e : fs::directory_iterator(c, ec)) {
        const std::string nombre = e.path().filename().string();
        std::error_code ec2;
        if (!es_dato(juego, nombre) || !e.is_regular_file(ec2)) continue;
        // Made absolute because these paths become the targets of links in another folder, where a
        // relative target would be looked up from the link's own place.
        d.archivos.push_back(fs::absolute(e.path(), ec2));
        for (std::size_t i = 0; i < juego.datos.size(); ++i)
            if (coincide_patron(nombre, juego.datos[i])) hay[i] = true;
    }
    for (std::size_t i = 0; i < juego.datos.size(); ++i)
        if (!hay[i]) d.faltan.push_back(juego.datos[i]);
    return d;
}

// Written by the signal handler and read by the running replay, hence atomic. The handler does
// nothing else, since little more is allowed inside one.
std::atomic<bool> senal{false};

extern "C" void al_recibir_senal(int) {
    senal.store(true);
}

// SIGINT and SIGTERM, for its scope, are a close request of the headless
// replay (which then ends as any run closed, and removes its private folder).
class SenalesCierre {
  public:
    SenalesCierre() {
        // Cleared before the handlers go in: a signal from an earlier replay is forgotten, and one
        // that arrives once they are in is kept.
        senal.store(false);
        struct sigaction sa {};
        sa.sa_handler = al_recibir_senal;
        sigemptyset(&sa.sa_mask);
        // With SA_RESTART an interrupted read or write is resumed instead of failing with EINTR,
        // so file code needs no case for signals.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, &int_);
        sigaction(SIGTERM, &sa, &term_);
    }
    // Puts back the actions saved by the constructor. The flag keeps its value, so
    // cierre_por_senal still answers afterwards.
    ~SenalesCierre() {
        sigaction(SIGINT, &int_, nullptr);
        sigaction(SIGTERM, &term_, nullptr);
    }
    // A copy would restore the old actions a second time, perhaps while the first object still
    // counts on its own.
    SenalesCierre(const SenalesCierre&) = delete;
    SenalesCierre& operator=(const SenalesCierre&) = delete;

  private:
    struct sigaction int_ {
    }, term_{};
};

}  // namespace

bool cierre_por_senal() {
    return senal.load();
}

std::optional<std::string> grabacion_refusada(const fs::path& archivo,
                                              const std::optional<fs::path>& ajustes,
                                              const Juego& juego) {
    const std::string nombre = archivo.filename().string();
    // A path that ends in a slash, such as "partidas/", has an empty last part.
    if (nombre.empty()) return archivo.string() + " no es un nombre de archivo";
    if (es_dato(juego, nombre) || coincide_patron(nombre, juego.tabla))
        return archivo.string() + " es un archivo del juego; no se graba en él";
    std::error_code ec;
    // equivalent compares the files themselves, so another spelling of the path or a link to the
    // settings is found too. A settings file that does not exist yet is not compared.
    if (ajustes && fs::exists(*ajustes, ec) && fs::equivalent(*ajustes, archivo, ec))
        return archivo.string() + " es el archivo de ajustes; no se graba en él";
    struct stat st;
    // lstat looks at the link itself, where stat would report the file behind it. When it fails,
    // as for a name not yet in use, nothing is refused here.
    if (::lstat(archivo.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return archivo.string() +
               (S_ISLNK(st.st_mode)   ? " es un enlace"
                : S_ISDIR(st.st_mode) ? " es una carpeta"
                                      : " no es un archivo normal") +
               "; la grabación va a un archivo normal o a un nombre nuevo";
    return std::nullopt;
}

std::vector<fs::path> carpetas_de_datos(const fs::path& archivo) {
    std::vector<fs::path> v;
    // Adds a folder once, in a normal form, so that two spellings of it compare equal: replaying
    // ultima.qgr from the program's own folder lists that folder a single time. weakly_canonical
    // also accepts a path that does not exist. The order of the calls is the order of preference
    // in Sesion::reproducir.
    auto poner = [&](fs::path c) {
        std::error_code ec;
        if (c.empty()) return;
        c = fs::weakly_canonical(fs::absolute(c, ec), ec);
        if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    };
    // A bare file name has no parent path, and poner would drop the empty one, so "." stands for
    // the current folder.
    poner(archivo.has_parent_path() ? archivo.parent_path() : fs::path("."));
    std::error_code ec;
    // On Linux this link leads to the running executable. If it cannot be read, that folder is
    // left out of the list.
    const fs::path programa = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) poner(programa.parent_path());
    poner(QUIMPO_DATOS);
    return v;
}

// A null result is not fatal: the reason has gone to stderr and the caller plays on without a
// recording.
std::unique_ptr<Sesion> Sesion::grabar(const Opciones& o, fs::path archivo,
                                       std::string_view version, const Juego& juego) {
    const char* tabla = juego.tabla.c_str();
    if (archivo.empty()) archivo = o.carpeta / archivo_ultima;
    // A table behind a link the game neither reads nor writes (it shows the
    // notice); a replay's private folder holds no such thing, so the run is
    // not recorded rather than recorded as another one.
    std::string error;
    const auto c = cabecera_de(o, version, tabla, error);
    if (!c) {
        std::fprintf(stderr, "quimpo: %s; esta partida no se graba\n", error.c_str());
        return nullptr;
    }
    auto escritor = grabacion::Escritor::a_archivo(archivo, *c, error);
    if (!escritor) {
        std::fprintf(stderr, "quimpo: %s; esta partida no se graba\n", error.c_str());
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<Sesion>(new Sesion(Cinta(std::move(*escritor)), juego));
}

std::unique_ptr<Sesion> Sesion::reproducir(const fs::path& archivo,
                                           const std::vector<fs::path>& datos, const Juego& juego,
                                           std::string& error) {
    // The recording is read before the folder is made, so a bad one leaves nothing behind to
    // remove.
    auto g = grabacion::leer(archivo, error);
    if (!g) return nullptr;
    auto privada = carpeta_privada(error);
    if (!privada) return nullptr;
    // A folder that cannot be filled (a full disk) is said as it is, before
    // anything runs: never a replay that parts from its recording for it.
    auto no_se_llena = [&](const std::string& que, const std::error_code& porque) {
        std::error_code ec;
        fs::remove_all(*privada, ec);
        error = "no se puede preparar la carpeta propia de la reproducción en " +
                privada->parent_path().string() + ": " + que + " (" + causa(porque) + ")";
        return nullptr;
    };
    // The game's data files are read from the first folder that has them all
    // (links to them), else from the first that has any; the table of
    // champions is the recorded one, and stays in the private folder.
    std::optional<Datos> elegidos;
    for (const auto& c : datos) {
        Datos d = datos_de(juego, c);
        if (d.faltan.empty()) {
            elegidos = std::move(d);
            break;
        }
        // Keeps the best folder so far while looking for a complete one: the first is taken as it
        // comes and gives way only if it had no files and a later one has some. If three folders
        // hold none, one and two of three files, the second is kept.
        if (!elegidos || (elegidos->archivos.empty() && !d.archivos.empty()))
            elegidos = std::move(d);
    }
    std::error_code ec;
    // Starts with every pattern missing, which stays true when there was no folder to search.
    std::vector<std::string> faltan = juego.datos;
    if (elegidos) {
        faltan = elegidos->faltan;
        for (const auto& a : elegidos->archivos) {
            fs::create_symlink(a, *privada / a.filename(), ec);
            if (ec) return no_se_llena("el enlace a " + a.string(), ec);
        }
    }
    // Without a recorded table the file is not created, and the replay starts with none in its
    // folder.
    if (g->cabecera.tabla) {
        const fs::path p = *privada / juego.tabla;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        bool bien = f != nullptr;
        int numero = errno;
        if (f != nullptr) {
            const auto& t = *g->cabecera.tabla;
            // Cleared so that a value left by an earlier call is not taken for the cause. If the
            // write fails without setting errno, EIO stands in. The flush pushes the buffered
            // bytes out here, where a full disk can still be reported.
            errno = 0;
            bien = std::fwrite(t.data(), 1, t.size(), f) == t.size() && std::fflush(f) == 0;
            numero = errno != 0 ? errno : EIO;
            // The file is closed in either case, but a failure to close counts only if the write
            // went well; otherwise the first cause is kept.
            if (std::fclose(f) != 0 && bien) bien = false, numero = errno;
        }
        if (!bien)
            return no_se_llena("la tabla de campeones",
                               std::error_code(numero, std::generic_category()));
    }
    std::unique_ptr<Sesion> s(new Sesion(Cinta(std::move(*g)), juego));
    // From here on the destructor removes the folder.
    s->privada_ = *privada;
    s->faltan_ = std::move(faltan);
    s->buscadas_ = datos;
    return s;
}

Sesion::~Sesion() {
    // Empty for a run that records, so the game's real folder is never removed. In a replay
    // remove_all deletes the links and not the files they point to.
    if (!privada_.empty()) {
        std::error_code ec;
        fs::remove_all(privada_, ec);
    }
}

Opciones Sesion::opciones(Opciones base) const {
    if (const auto* c = cinta_.cabecera()) {
        base = opciones_de(*c, base);
        // Set after opciones_de, so the private folder replaces whatever folder those options
        // carry. With no header to read, base comes back unchanged.
        base.carpeta = privada_;
    }
    return base;
}

int Sesion::acabar(const Maquina& m, int estado, std::FILE* errores) {
    if (!cinta_.reproduce()) {
        // Closes the recording with the game's status and the machine's own time since its start;
        // the status is passed through.
        cinta_.terminar(estado, m.reloj.desde_inicio_ns());
        return estado;
    }
    if (const auto& d = cinta_.desacuerdo()) {
        // Missing files are blamed only once the replay has parted from its recording. One that
        // matches without them keeps the game's own status and prints nothing.
        if (!faltan_.empty()) {
            // Not the recording's fault: the game lacked a file it reads.
            std::string que, donde;
            for (const auto& f : faltan_) que += (que.empty() ? "" : ", ") + f;
            for (const auto& c : buscadas_) donde += (donde.empty() ? "" : ", ") + c.string();
            std::fprintf(errores,
                         "quimpo: la reproducción no puede seguir a la grabación: falta el "
                         "archivo del juego %s (buscado en %s)\n",
                         que.c_str(), donde.c_str());
        } else {
            std::fprintf(errores, "quimpo: la reproducción no coincide: %s\n", d->texto().c_str());
        }
        return estado_desacuerdo;
    }
    return estado;
}

std::optional<std::vector<std::uint8_t>> Sesion::tabla() const {
    return leer_archivo(privada_ / tabla_);
}

int reproducir_sin_ventana(const fs::path& archivo, const std::vector<fs::path>& datos,
                           const Juego& juego, std::FILE* salida, std::FILE* errores) {
    // Declared first and so destroyed last: the signals stay caught until the Sesion below has
    // removed its folder.
    SenalesCierre senales;
    std::string error;
    auto sesion = Sesion::reproducir(archivo, datos, juego, error);
    if (!sesion) {
        std::fprintf(errores, "quimpo: %s\n", error.c_str());
        return 2;
    }
    AnfitrionMudo mudo;
    Maquina m(mudo, sesion->opciones(Opciones{}));
    // Stands between the machine and the session's tape: it is built on the tape, and m.cinta
    // points to it. It has to be in place before ejecutar, and the Sesion, declared earlier,
    // outlives both.
    Tanteo tanteo(sesion->cinta(), m.video, juego.puntos);
    m.cinta = &tanteo;
    int estado = ejecutar(m, juego.programa);
    estado = sesion->acabar(m, estado, errores);
    const std::vector<int> puntos = tanteo.partidas();
    for (std::size_t i = 0; i < puntos.size(); ++i)
        std::fprintf(salida, "partida %zu: %d puntos\n", i + 1, puntos[i]);
    // Read while the session is alive, since its destructor deletes the folder that holds the
    // table.
    if (const auto t = sesion->tabla()) {
        std::fprintf(salida, "tabla de campeones:");
        // Two hex digits for each byte, so the bytes 65 and 10 print as " 41 0a".
        for (std::uint8_t b : *t) std::fprintf(salida, " %02x", b);
        std::fprintf(salida, "\n");
    } else {
        std::fprintf(salida, "tabla de campeones: ninguna\n");
    }
    // The signal is tested first: a replay stopped by one ended for that reason, even if its
    // recording is cut as well.
    if (cierre_por_senal())
        std::fprintf(salida,
                     "reproducción interrumpida por una señal: acaba antes que la grabación\n");
    else if (sesion->cinta().interrumpida())
        std::fprintf(salida, "la grabación está cortada: la reproducción acaba donde acaba ella\n");
    std::fprintf(salida, "estado de salida %d\n", estado);
    return estado;
}

}  // namespace plataforma
