#include "quimpo/marcador.hpp"

#include <cerrno>
#include <cstring>

#include "quimpo/dispositivos/archivos.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"
#include "quimpo/moslista.hpp"

namespace quimpo {

namespace {

// Two copies of the game may share one folder: between the reading of the
// table and the champion's name, the other may have written a champion of its
// own. Under the file's lock, held until the close, the table is read again
// into `lista`; `leida` is the table as it was read before (entries beyond the
// end of a short file keep what they held then). False when the lock could not
// be taken (nothing read); `entera`: the new reading was whole.
bool relee_bajo_cerrojo(std::FILE* pf, const comun::listado (&leida)[11], bool& entera) {
    entera = false;
    if (!bloquea_archivo(pf) || std::fseek(pf, 0, SEEK_SET) != 0) return false;
    std::memcpy(lista, leida, sizeof lista);
    lee_tabla(pf);
    entera = !std::ferror(pf);
    return true;
}

// Puts a new champion into the table as the file holds it now, by the same
// rule as the first time, and writes the table back. False when the table
// could not be read whole or written.
bool pon_campeon(std::FILE* pf, std::int16_t pun, const char (&nombre)[20],
                 const comun::listado (&leida)[11]) {
    bool entera;
    if (!relee_bajo_cerrojo(pf, leida, entera)) return false;
    if (pun < lista[0].puntos) return entera;  // the place went to another meanwhile
    lista[0].puntos = pun;
    comun::copia_nombre(lista[0].nombre, nombre);
    ordena_tabla();
    if (!entera || std::fseek(pf, 0, SEEK_SET) != 0) return false;
    const bool escrito = escribe_tabla(pf);
    return asegura_archivo(pf) && escrito;
}

}  // namespace

void marcador(const char* marcador, std::int16_t pun) {
    std::FILE* pf;
    std::int16_t i;
    bool falta = false;  // no file by that name: it is made when a champion comes
    const char* aviso = nullptr;

    system("cls");
    pf = abre_archivo(marcador, "r+b");
    if (pf != nullptr) {
        lee_tabla(pf);
        if (std::ferror(pf)) {
            // A table that could not be read whole is shown as far as it was
            // read, and never written over.
            std::fclose(pf);
            pf = nullptr;
        }
    } else if (!existe_archivo(marcador)) {
        // The reset utility was never run: the table is the one it would write.
        falta = true;
        tabla_en_blanco();
    } else {
        // There but not for update (read-only, or not a file): shown when it
        // can be read, never written.
        std::FILE* lectura = abre_archivo(marcador, "rb");
        if (lectura != nullptr) {
            lee_tabla(lectura);
            std::fclose(lectura);
        } else {
            tabla_en_blanco();
        }
    }

    comun::listado leida[11];
    std::memcpy(leida, lista, sizeof lista);
    const bool gana = pun >= lista[0].puntos;
    if (gana) {
        for (i = 1; i <= 15; i++) {
            _setcolor(i);
            _rectangle(2, std::int16_t(100 + i), std::int16_t(100 + i), std::int16_t(540 - i),
                       std::int16_t(380 - i));
        }
        _setcolor(12);
        _moveto(20, 50);
        _registerfonts("*.fon");
        _setfont("t'tms rmn'");
        _outgtext("  INTRODUCE  TU  NOMBRE  CAMPEON:");
        _unregisterfonts();
        printf("\x1b[%d;%df", 14, 20);
        // One word, cut to what the field holds; the rest goes with the line.
        scanf("%19s", lista[0].nombre);
        lista[0].puntos = pun;
        descarta_entrada();
        char nombre[20];
        std::memcpy(nombre, lista[0].nombre, sizeof nombre);
        ordena_tabla();

        bool guardado = false;
        if (falta) {
            // The first table of the folder appears whole or not at all.
            std::FILE* nuevo = crea_archivo(marcador);
            bool otro = nuevo == nullptr && errno == EEXIST;
            if (nuevo != nullptr) {
                const bool escrito = escribe_tabla(nuevo);
                guardado = asegura_archivo(nuevo) && escrito;
                if (std::fclose(nuevo) != 0) {
                    guardado = false;
                    otro = errno == EEXIST;
                }
            }
            // Another copy of the game made it meanwhile: the champion goes
            // into that one.
            if (otro) pf = abre_archivo(marcador, "r+b");
        }
        if (pf != nullptr) guardado = pon_campeon(pf, pun, nombre, leida);
        if (!guardado) aviso = aviso_no_guardado;
    }

    if (pf != nullptr && std::fclose(pf) != 0 && gana) aviso = aviso_no_guardado;

    moslista(lista, aviso);
    _setvideomode(-1);
}

}  // namespace quimpo
