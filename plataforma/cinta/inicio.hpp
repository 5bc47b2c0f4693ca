// What a run's recording takes from the machine's options and its folder when
// the run starts, and what a replay gives its machine back: shared by every
// host that records or replays a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

// Text that a program keeps on its screen at a place, followed by a number
// (a match's score as it plays): the row and column from 1, as the graphics
// library's text position takes them.
struct Rotulo {
    int fila = 0, columna = 0;
    std::string texto;  // empty: there is no such number
};

// The game a run's session is about, as whoever starts the run names it: the
// program, the file of its folder a recording keeps as the run found it (the
// table of champions), the data files it reads (patterns, as "*.fon"), and
// where its screen shows a match's score.
struct Juego {
    int (*programa)() = nullptr;
    std::string tabla;
    std::vector<std::string> datos;
    Rotulo puntos;
};

// The header of a run that starts with options `o`, made by program version
// `version`: the machine's settings and the file `tabla` (the table of
// champions) of o.carpeta as the game will find it, through the disk,
// whatever the case of its name. Nothing when the run cannot be recorded as
// it is (the file is a link the game neither reads nor writes, so that a
// replay's folder could not hold it, or it cannot be read whole): `error`
// says why.
std::optional<grabacion::Cabecera> cabecera_de(const Opciones& o, std::string_view version,
                                               std::string_view tabla, std::string& error);

// The machine's options for a replay of a run recorded with `c`: the
// recorded speed and mouse over `base` (whose folder the replay chooses).
Opciones opciones_de(const grabacion::Cabecera& c, Opciones base);

}  // namespace plataforma
