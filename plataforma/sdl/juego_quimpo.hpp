// The game the window's start-up runs, as a run's session knows it: its
// program, its table of champions (what a recording keeps of the game folder),
// the data files it reads, and where a match shows its score as it plays.
#pragma once

#include "comun/marcador_dat.hpp"
#include "comun/puntos_en_pantalla.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "quimpo/main.hpp"

namespace plataforma::sdl {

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

}  // namespace plataforma::sdl
