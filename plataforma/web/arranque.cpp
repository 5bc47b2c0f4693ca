// The module's entry point: prepares the game's folder in the browser's
// storage as the player's launcher does on the desktop, and runs the game on
// the browser host.
//
// The page (previo.js) has mounted the folder /juego, kept in the browser's
// IndexedDB, and loaded into it what an earlier visit left there. The game's
// own files are packed into the module under /datos.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "comun/marcador_dat.hpp"
#include "plataforma/disco.hpp"
#include "plataforma/maquina.hpp"
#include "plataforma/web/anfitrion_web.hpp"
#include "quimpo/main.hpp"

// The reset utility's entry point, linked in under this name.
int quimpocero_principal();

extern "C" {
// Writes the folder back into the browser's storage.
void web_guardar();
// The program ended with `estado`; `error` says why when it failed.
void web_fin(int estado, const char* error);
}

namespace {

constexpr const char* carpeta = "/juego";
constexpr const char* datos = "/datos";

// The read-me and the fonts as this build has them; the table only when there
// is none (never over the champions), written as the reset utility writes it.
void preparar_carpeta() {
    namespace fs = std::filesystem;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(datos, e))
        fs::copy_file(f.path(), fs::path(carpeta) / f.path().filename(),
                      fs::copy_options::overwrite_existing, e);
    if (!plataforma::Disco(carpeta).existe(comun::archivo_marcador)) quimpocero_principal();
    web_guardar();
}

// The page's "empty the table" control: what the reset utility does.
void vaciar_tabla() {
    quimpocero_principal();
    web_guardar();
}

}  // namespace

int main() {
    if (::chdir(carpeta) != 0) std::perror(carpeta);
    preparar_carpeta();
    int estado = 1;
    const char* error = "";
    try {
        plataforma::web::AnfitrionWeb anfitrion(&vaciar_tabla);
        plataforma::Opciones opciones;
        opciones.carpeta = carpeta;
        plataforma::Maquina m(anfitrion, opciones);
        estado = plataforma::ejecutar(m, &quimpo::main);
    } catch (const std::exception& ex) {
        static std::string mensaje;
        mensaje = ex.what();
        error = mensaje.c_str();
    }
    web_fin(estado, error);
    return estado;
}
