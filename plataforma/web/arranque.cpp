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
#include <string>

#include "comun/marcador_dat.hpp"
#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/disco.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/web/anfitrion_web.hpp"
#include "plataforma/web/grabaciones.hpp"
#include "quimpo/main.hpp"

// The reset utility's entry point, linked in under this name.
int quimpocero_principal();

extern "C" {
// Writes the folder back into the browser's storage.
void web_guardar();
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
    if (!juego.existe(comun::archivo_marcador)) quimpocero_principal();
    web_guardar();
}

// The page's "empty the table" control: what the reset utility does.
void vaciar_tabla() {
    quimpocero_principal();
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
        const auto cinta = plataforma::web::grabar(opciones);
        plataforma::Maquina m(anfitrion, opciones);
        m.cinta = cinta.get();
        estado = plataforma::ejecutar(m, &quimpo::main);
        if (cinta) cinta->terminar(estado, m.reloj.desde_inicio_ns());
        web_partidas(m.puntuaciones.data(), int(m.puntuaciones.size()));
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
                plataforma::web::reproducir(*ritmo);
            } catch (const std::exception& ex) {
                web_reproduccion_fin(1, ex.what());
            }
        } else {
            web_dormir(1000);
        }
    }
}
