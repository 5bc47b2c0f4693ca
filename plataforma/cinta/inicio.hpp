// What a run's recording takes from the machine's options and its folder when
// the run starts, and what a replay gives its machine back: shared by every
// host that records or replays a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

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
