// The module's entry point: prepares the game's folder in the browser's
// storage as the player's launcher does on the desktop, and runs the game on
// the browser host.
//
// The page (previo.js) has mounted the folder /juego, kept in the browser's
// IndexedDB, and loaded into it what an earlier visit left there. The game's
// own files are packed into the module under /datos.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "comun/marcador_dat.hpp"
#include "plataforma/cinta/tanteo.hpp"
#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/disco.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/maquina/terminal.hpp"
#include "plataforma/programa/juego_quimpo.hpp"
#include "plataforma/web/anfitrion_web.hpp"
#include "plataforma/web/grabaciones.hpp"

// The reset utility's entry point, linked in under this name. It runs on a
// machine of its own (a terminal's, with no window), beside the game's.
int quimpocero_principal();

extern "C" {
// Writes the folder back into the browser's storage.
void web_guardar();
// The table's update across the page's tabs: takes the lock they share and
// loads the folder again from the browser's storage (0 when it cannot be
// kept there); then writes the folder back when `bien` and lets the lock go
// (0 when it could not be written). Both wait, boundedly, for the browser.
int web_tomar_carpeta();
int web_soltar_carpeta(int bien);
// The program ended with `estado`; `error` says why when it failed.
void web_fin(int estado, const char* error);
// Each match's final score, and a replay's end (grabaciones.hpp).
void web_partidas(const int* puntos, int n);
void web_reproduccion_fin(int estado, const char* texto);
// Sleeps up to `ms` ms (anfitrion_web.cpp).
void web_dormir(int ms);
}

namespace {

constexpr const char* carpeta = "/juego";

constexpr const char* datos = "/datos";

// The game's own files as this build packs them (the read-me, the heading
// font) are put in the folder where they are missing or differ, as after a
// new build; the ones already there are left alone, so that a visit does not
// write them again into the browser's storage. The table is made only when
// there is none (never over the champions), as the reset utility makes it.
void preparar_carpeta() {
    constexpr std::size_t maximo = 1 << 20;
    plataforma::Disco empaquetados(datos), juego(carpeta);
    for (const std::string& nombre : empaquetados.listar("*")) {
        const auto nuevo = empaquetados.leer(nombre, maximo);
        if (!nuevo || juego.leer(nombre, maximo) == nuevo) continue;
        // A copy of what the build holds: a plain write, with no wait for the
        // browser's storage; the write-back below keeps it.
        const std::string destino = std::string(carpeta) + "/" + nombre;
        std::FILE* f = std::fopen(destino.c_str(), "wb");
        if (!f) continue;
        const bool bien = std::fwrite(nuevo->data(), 1, nuevo->size(), f) == nuevo->size();
        if (std::fclose(f) != 0 || !bien) std::remove(destino.c_str());
    }
    if (!juego.existe(comun::archivo_marcador))
        plataforma::terminal::ejecutar(quimpocero_principal);
    web_guardar();
}

// The page's "empty the table" control: what the reset utility does.
void vaciar_tabla() {
    plataforma::terminal::ejecutar(quimpocero_principal);
    web_guardar();
}

}  // namespace

int main() {
    if (::chdir(carpeta) != 0)
        std::fprintf(stderr, "quimpo: %s: %s\n", carpeta, plataforma::causa(errno).c_str());
    preparar_carpeta();
    int estado = 1;
    const char* error = "";
    try {
        plataforma::web::AnfitrionWeb anfitrion(&vaciar_tabla);
        plataforma::Opciones opciones;
        opciones.carpeta = carpeta;
        // Every run records itself.
        const auto cinta = plataforma::web::grabar(opciones, plataforma::juego_quimpo);
        plataforma::Maquina m(anfitrion, opciones);
        // Every tab of the page holds a copy of the folder: a champion is
        // put into the table as the storage holds it now, under their lock.
        m.disco.tomar_comun = [] { return web_tomar_carpeta() != 0; };
        m.disco.soltar_comun = [](bool bien) { return web_soltar_carpeta(bien) != 0; };
        anfitrion.espera = [&m] { return int(m.espera()); };
        // Each match's final score, read off the screen, for the page.
        std::optional<plataforma::Tanteo> tanteo;
        if (cinta) m.cinta = &tanteo.emplace(*cinta, m.video, plataforma::juego_quimpo.puntos);
        estado = plataforma::ejecutar(m, plataforma::juego_quimpo.programa);
        if (cinta) cinta->terminar(estado, m.reloj.desde_inicio_ns());
        const std::vector<int> partidas = tanteo ? tanteo->partidas() : std::vector<int>{};
        web_partidas(partidas.data(), int(partidas.size()));
    } catch (const std::exception& ex) {
        static std::string mensaje;
        mensaje = ex.what();
        error = mensaje.c_str();
    }
    web_fin(estado, error);
    // The page's replays, one after another, for as long as the page is open.
    for (;;) {
        if (const auto ritmo = plataforma::web::reproduccion_pedida()) {
            try {
                plataforma::web::reproducir(*ritmo, plataforma::juego_quimpo);
            } catch (const std::exception& ex) {
                web_reproduccion_fin(1, ex.what());
            }
        } else {
            web_dormir(1000);
        }
    }
}
