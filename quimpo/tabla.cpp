/*
 * Moves the table of champions between memory and an already open file. Reading, blanking and
 * writing all pass each record through the shared `dato`, so what it held before is lost. None of
 * them sorts: after a score changes, ordena_tabla has to run before escribe_tabla.
 */
#include "quimpo/tabla.hpp"

#include <cstdint>
#include <cstring>

namespace quimpo {

using comun::byte;
using comun::dato;

comun::listado lista[11];

void inicia_marcador() {
    std::memset(&dato, 0, sizeof dato);
    std::memset(lista, 0, sizeof lista);
}

void lee_tabla(std::FILE* pf) {
    std::int16_t t;
    for (t = 0; t <= 10; t++) {
        // A short or failed read ends the loop before `dato` is copied, so a partial record never
        // reaches `lista`.
        if (comun::lee_disco(&dato, byte, 1, pf) != 1) break;
        lista[t].puntos = dato.puntos;
        comun::copia_nombre(lista[t].nombre, dato.nombre);
    }
}

void tabla_en_blanco() {
    std::int16_t t;
    for (t = 0; t <= 10; t++) {
        std::memset(&dato, 0, sizeof dato);
        std::strcpy(dato.nombre, comun::nombre_en_blanco);
        lista[t].puntos = dato.puntos;
        comun::copia_nombre(lista[t].nombre, dato.nombre);
    }
}

void ordena_tabla() {
    std::int16_t i, j, k, au;
    char aux[80];
    for (i = 0; i <= 9; i++) {
        for (j = 0; j <= i - 1; j++) {
            if (lista[j].puntos > lista[i].puntos) {
                std::strcpy(aux, lista[i].nombre);
                au = lista[i].puntos;
                // Entries j to i-1 move up one and the old entry i goes in at j: 10, 30, 20
                // becomes 10, 20, 30 at i = 2, j = 1.
                for (k = i; k >= j + 1; k--) {
                    lista[k].puntos = lista[k - 1].puntos;
                    std::strcpy(lista[k].nombre, lista[k - 1].nombre);
                }
                lista[j].puntos = au;
                std::strcpy(lista[j].nombre, aux);
            }
        }
    }
}

bool escribe_tabla(std::FILE* pf) {
    std::int16_t t;
    bool bien = true;
    for (t = 0; t <= 10; t++) {
        dato.puntos = lista[t].puntos;
        comun::copia_nombre(dato.nombre, lista[t].nombre);
        if (comun::escribe_disco(&dato, byte, 1, pf) != 1) bien = false;
    }
    return bien;
}

}  // namespace quimpo
