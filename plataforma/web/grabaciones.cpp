#include "plataforma/web/grabaciones.hpp"

#include <emscripten.h>

#include <cstdio>
#include <span>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "plataforma/cinta/inicio.hpp"
#include "plataforma/cinta/ritmo.hpp"
#include "plataforma/cinta/tanteo.hpp"
#include "plataforma/web/anfitrion_web.hpp"

extern "C" {
// The page's side (biblioteca.js, grabaciones.js).
// Bytes of the recording being made; `nueva` when they start a new one.
void web_grabacion(const std::uint8_t* bytes, int n, int nueva);
// A run starts: a replay (1) or the player's (0).
void web_empieza(int reproduccion);
// A run ended: each match's final score, and for a replay its line (the
// window's text: it matched, or where it parted, or why the file is refused).
void web_partidas(const int* puntos, int n);
void web_reproduccion_fin(int estado, const char* texto);
// The speed of the replay the player asked for since the last call, or -1.
int web_pedida();
}

namespace plataforma::web {

namespace fs = std::filesystem;

namespace {

constexpr const char* version = "quimpo (TIROMETRO) " QUIMPO_VERSION " web";
// The replay's own folder, in the module's memory (never the browser's
// storage), and where the game's data files are packed.
constexpr const char* privada = "/reproduccion";
constexpr const char* datos = "/datos";

// The replay's folder, fresh: the packed data files and the recorded table.
// `error` says why when it cannot be made.
bool preparar(const grabacion::Cabecera& c, const std::string& tabla, std::string& error) {
    std::error_code ec;
    fs::remove_all(privada, ec);
    fs::create_directories(privada, ec);
    for (const auto& e : fs::directory_iterator(datos, ec))
        fs::copy_file(e.path(), fs::path(privada) / e.path().filename(), ec);
    if (ec) {
        error = "no se puede preparar la carpeta propia de la reproducción (" + ec.message() + ")";
        return false;
    }
    if (c.tabla) {
        const std::string p = std::string(privada) + "/" + tabla;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        bool bien = f && std::fwrite(c.tabla->data(), 1, c.tabla->size(), f) == c.tabla->size();
        if (f && std::fclose(f) != 0) bien = false;
        if (!bien) {
            error =
                "no se puede preparar la carpeta propia de la reproducción: la tabla de "
                "campeones";
            return false;
        }
    }
    return true;
}

}  // namespace

// The chosen file's bytes, for the reader that names no file: the page says
// the name the player knows, before the reason.
std::vector<std::uint8_t> elegida() {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(archivo_reproduccion, "rb")) {
        std::uint8_t b[1 << 16];
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;)
            bytes.insert(bytes.end(), b, b + n);
        std::fclose(f);
    }
    return bytes;
}

namespace {

void contar(const Tanteo& t) {
    const std::vector<int> v = t.partidas();
    web_partidas(v.data(), int(v.size()));
}

}  // namespace

std::unique_ptr<Cinta> grabar(const Opciones& o, const Juego& juego) {
    std::string error;
    const auto c = cabecera_de(o, version, juego.tabla, error);
    if (!c) {
        std::fprintf(stderr, "quimpo: %s; esta partida no se graba\n", error.c_str());
        return nullptr;
    }
    bool nueva = true;
    grabacion::Escritor escritor(*c, [nueva](std::span<const std::uint8_t> b) mutable {
        web_grabacion(b.data(), int(b.size()), nueva);
        nueva = false;
        return true;
    });
    return std::make_unique<Cinta>(std::move(escritor));
}

int reproducir(int ritmo, const Juego& juego) {
    web_empieza(1);
    std::string error;
    const auto bytes = elegida();
    auto g = grabacion::leer(std::span<const std::uint8_t>(bytes), error);
    if (g && !preparar(g->cabecera, juego.tabla, error)) g.reset();
    std::error_code ec;
    fs::remove(archivo_reproduccion, ec);
    if (!g) {
        web_partidas(nullptr, 0);
        web_reproduccion_fin(2, error.c_str());
        return 2;
    }
    Opciones o = opciones_de(g->cabecera, Opciones{});
    o.carpeta = privada;
    Cinta cinta(std::move(*g));
    int estado = 1;
    bool acabada = false;
    std::string texto;
    {
        AnfitrionWeb anfitrion(nullptr);
        AnfitrionAlRitmo al_ritmo(anfitrion, ritmo);
        Maquina m(al_ritmo, o);
        Tanteo tanteo(cinta, m.video, juego.puntos);
        m.cinta = &tanteo;
        estado = ejecutar(m, juego.programa);
        acabada = cinta.acabada(m.reloj.desde_inicio_ns());
        contar(tanteo);
    }
    if (const auto& d = cinta.desacuerdo()) {
        estado = estado_desacuerdo;
        texto = "la reproducción no coincide: " + d->texto();
    } else if (!acabada) {
        texto = "reproducción interrumpida: acaba antes que la grabación";
    } else if (cinta.interrumpida()) {
        texto = "la grabación está cortada: la reproducción acaba donde acaba ella";
    } else {
        texto = "la reproducción ha seguido la grabación hasta su final";
    }
    web_reproduccion_fin(estado, texto.c_str());
    return estado;
}

std::optional<int> reproduccion_pedida() {
    const int r = web_pedida();
    if (r < 0) return std::nullopt;
    return r;
}

}  // namespace plataforma::web

// The page asks, before it ends a run for the replay of the chosen file,
// whether the file is a recording at all: the reader's reason when it is not,
// else "". (It runs while the program sleeps, and never sleeps itself.)
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_comprobar() {
    static std::string error;
    error.clear();
    const auto bytes = plataforma::web::elegida();
    if (!plataforma::grabacion::leer(std::span<const std::uint8_t>(bytes), error) && error.empty())
        error = "no es una grabación";
    return error.c_str();
}
