// The game as the hosts' start-ups hand it to a run: its program, its table
// of champions (what a recording keeps of the game folder), the data files it
// reads (which a replay on the desktop looks for; the page packs its own), and
// where a match shows its score as it plays. Both hosts run this one.
#pragma once

#include "comun/marcador_dat.hpp"
#include "comun/puntos_en_pantalla.hpp"
#include "plataforma/cinta/inicio.hpp"
#include "quimpo/main.hpp"

namespace plataforma {

inline const Juego juego_quimpo{
    .programa = &quimpo::main,
    .tabla = comun::archivo_marcador,
    .datos = {"leeme.doc", "*.fon"},
    .puntos = {.fila = comun::fila_puntos,
               .columna = comun::columna_puntos,
               .texto = comun::rotulo_puntos},
};

// The same game around another program in the place of its own (a test's).
inline Juego con_programa(int (*programa)()) {
    Juego j = juego_quimpo;
    j.programa = programa;
    return j;
}

}  // namespace plataforma
