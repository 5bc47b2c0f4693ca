/*
 * Records a run together with the options and champions table it starts from, or replays one in a
 * temporary folder built from links to the game's files and the recorded table. A replay takes the
 * session's options, builds the machine with them, attaches the tape, runs the program and then
 * calls acabar, which turns a mismatch into the exit status; when recording, acabar closes the
 * tape instead. The folder lasts as long as the session, so its results must be read before the
 * session goes. A host wrapper at the end runs another host's clock at a given pace, or without
 * sleeping.
 */
#include "plataforma/sesion.hpp"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "plataforma/disco.hpp"

namespace plataforma {

namespace fs = std::filesystem;

namespace {

// The file as it is, or nothing when there is none (or it cannot be read).
std::optional<std::vector<std::uint8_t>> leer_archivo(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    // Bytes are taken raw, with no whitespace skipped; an empty file gives an empty vector, not
    // nullopt.
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)),
                                     std::istreambuf_iterator<char>());
}

// A fresh private folder under the temporary directory.
std::optional<fs::path> carpeta_privada() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer, and the
    // folder it makes is open to this user alone.
    std::string plantilla = (base / "quimpo-reproduccion-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) return std::nullopt;
    return fs::path(plantilla);
}

}  // namespace

std::unique_ptr<Sesion> Sesion::grabar(const Opciones& o, fs::path archivo,
                                       std::string_view version) {
    if (archivo.empty()) archivo = o.carpeta / archivo_ultima;
    grabacion::Cabecera c;
    c.version_programa = std::string(version);
    c.velocidad = o.velocidad;
    c.raton = o.raton;
    c.raton_nuevo = o.raton_nuevo;
    c.botones = o.botones_raton;
    // The table as the game will find it: through the disk, whatever the case
    // of its name.
    Disco disco(o.carpeta);
    if (disco.existe(archivo_campeones)) {
        // With no table the field stays unset and recording goes on; a table that exists but
        // cannot be read within tabla_max stops it, since a replay would start from different
        // data.
        c.tabla = disco.leer(archivo_campeones, grabacion::tabla_max);
        if (!c.tabla) {
            std::fprintf(stderr,
                         "quimpo: cannot read %s whole to record it; this run is not recorded\n",
                         archivo_campeones);
            return nullptr;
        }
    }
    std::string error;
    auto escritor = grabacion::Escritor::a_archivo(archivo, c, error);
    if (!escritor) {
        std::fprintf(stderr, "quimpo: %s; this run is not recorded\n", error.c_str());
        return nullptr;
    }
    return std::unique_ptr<Sesion>(new Sesion(Cinta(std::move(*escritor))));
}

std::unique_ptr<Sesion> Sesion::reproducir(const fs::path& archivo, const fs::path& carpeta,
                                           std::string& error) {
    auto g = grabacion::leer(archivo, error);
    if (!g) return nullptr;
    auto privada = carpeta_privada();
    if (!privada) {
        error = "cannot make a private folder for the replay";
        return nullptr;
    }
    // The game's own files are read from the game folder (links to them); the
    // table of champions is the recorded one, and stays in the private folder.
    std::error_code ec;
    // A folder that cannot be opened gives an empty loop, not an exception. Link targets are made
    // absolute because a relative one would be resolved from the private folder.
    for (const auto& e : fs::directory_iterator(carpeta, ec)) {
        const auto nombre = e.path().filename();
        // Not the player's table under any case of its name (the disk would
        // find it, and a file updated in place would be the player's).
        if (coincide_patron(nombre.string(), archivo_campeones) || nombre.extension() == ".qgr")
            continue;
        std::error_code ec2;
        if (e.is_regular_file(ec2))
            fs::create_symlink(fs::absolute(e.path(), ec2), *privada / nombre, ec2);
    }
    // Unset means the run began without a table, so none is made here.
    if (g->cabecera.tabla) {
        std::ofstream f(*privada / archivo_campeones, std::ios::binary);
        f.write(reinterpret_cast<const char*>(g->cabecera.tabla->data()),
                std::streamsize(g->cabecera.tabla->size()));
        if (!f) {
            // No session owns the folder yet, so it is removed by hand.
            fs::remove_all(*privada, ec);
            error = "cannot write the replay's private table of champions";
            return nullptr;
        }
    }
    std::unique_ptr<Sesion> s(new Sesion(Cinta(std::move(*g))));
    // From here on the destructor removes the folder.
    s->privada_ = *privada;
    return s;
}

Sesion::~Sesion() {
    // Empty for a recording. remove_all deletes links without following them, so the game's files
    // stay.
    if (!privada_.empty()) {
        std::error_code ec;
        fs::remove_all(privada_, ec);
    }
}

// Recorded values replace the caller's, so the program meets the same speed and mouse; the other
// options pass through.
Opciones Sesion::opciones(Opciones base) const {
    if (const auto* c = cinta_.cabecera()) {
        base.velocidad = c->velocidad;
        base.raton = c->raton;
        base.raton_nuevo = c->raton_nuevo;
        base.botones_raton = c->botones;
        base.carpeta = privada_;
    }
    return base;
}

int Sesion::acabar(const Maquina& m, int estado, std::FILE* errores) {
    if (!cinta_.reproduce()) {
        cinta_.terminar(estado, m.reloj.desde_inicio_ns());
        return estado;
    }
    if (const auto& d = cinta_.desacuerdo()) {
        std::fprintf(errores, "quimpo: replay mismatch %s\n", d->texto().c_str());
        return estado_desacuerdo;
    }
    return estado;
}

std::optional<std::vector<std::uint8_t>> Sesion::tabla() const {
    return leer_archivo(privada_ / archivo_campeones);
}

int reproducir_sin_ventana(const fs::path& archivo, const fs::path& carpeta, int (*programa)(),
                           std::FILE* salida, std::FILE* errores) {
    std::string error;
    auto sesion = Sesion::reproducir(archivo, carpeta, error);
    if (!sesion) {
        std::fprintf(errores, "quimpo: %s\n", error.c_str());
        return 2;
    }
    AnfitrionMudo mudo;
    Opciones o;
    o.carpeta = carpeta;
    // Declared after the session so that it is destroyed first, while the tape it points to still
    // exists.
    Maquina m(mudo, sesion->opciones(o));
    m.cinta = &sesion->cinta();
    int estado = ejecutar(m, programa);
    estado = sesion->acabar(m, estado, errores);
    for (std::size_t i = 0; i < m.puntuaciones.size(); ++i)
        std::fprintf(salida, "match %zu: %d points\n", i + 1, m.puntuaciones[i]);
    if (const auto t = sesion->tabla()) {
        std::fprintf(salida, "champions table:");
        for (std::uint8_t b : *t) std::fprintf(salida, " %02x", b);
        std::fprintf(salida, "\n");
    } else {
        std::fprintf(salida, "champions table: none\n");
    }
    if (sesion->cinta().interrumpida())
        std::fprintf(salida, "the recording was cut short: the replay ends where it ends\n");
    std::fprintf(salida, "exit status %d\n", estado);
    return estado;
}

AnfitrionAlRitmo::AnfitrionAlRitmo(Anfitrion& real, int ritmo)
    : real_(real), ritmo_(ritmo), base_(real.ahora_us()) {}

// ritmo_ is a percentage of real speed. At 200 with base_ 1,000,000, machine time 3,000,000 falls
// at real time 2,000,000, and ahora_us turns that back into 3,000,000.
std::int64_t AnfitrionAlRitmo::al_real(std::int64_t t_us) const {
    if (ritmo_ == 0) return real_.ahora_us();
    return base_ + (t_us - base_) * 100 / ritmo_;
}

std::int64_t AnfitrionAlRitmo::ahora_us() {
    if (ritmo_ == 0) return base_ + virtual_;
    return base_ + (real_.ahora_us() - base_) * ritmo_ / 100;
}

// At pace 0 the clock jumps to the deadline: with base_ 5,000, sleeping until 25,000 sets virtual_
// to 20,000 and ahora_us gives 25,000. The max keeps a past deadline from turning time back.
void AnfitrionAlRitmo::dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) {
    if (ritmo_ == 0) {
        // No sleeping; the window is still looked after.
        virtual_ = std::max(virtual_, hasta_us - base_);
        real_.esperar_entrada(cola, 0);
        return;
    }
    real_.dormir_hasta(cola, al_real(hasta_us));
}

// 0 and INT64_MAX pass through unscaled, as multiplying the largest value by 100 would overflow.
// At pace 0 virtual time stays put here.
void AnfitrionAlRitmo::esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) {
    if (ritmo_ == 0)
        real_.esperar_entrada(cola, 0);
    else if (hasta_us == 0 || hasta_us == INT64_MAX)
        real_.esperar_entrada(cola, hasta_us);
    else
        real_.esperar_entrada(cola, al_real(hasta_us));
}

}  // namespace plataforma
