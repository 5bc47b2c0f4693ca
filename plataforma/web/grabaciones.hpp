// The page's recordings: every run records itself as in the window, handing
// the page each chunk as it is written (the page offers the last run's
// recording as a download, valid at any moment, since it holds whole chunks
// only); and a recording the player gives the page is replayed on its own
// folder, checked as the window checks it, with its end told on the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/inicio.hpp"
#include "plataforma/maquina/maquina.hpp"

namespace plataforma::web {

// Where the page puts the recording the player chose.
inline constexpr const char* archivo_reproduccion = "/reproduccion.qgr";

// The tape of a run of `juego` that starts with options `o`; nothing when it
// cannot be recorded (the console says why, and the run goes on without).
std::unique_ptr<Cinta> grabar(const Opciones& o, const Juego& juego);

// Replays archivo_reproduccion at `ritmo` percent of its pace, in a folder of
// its own that holds what the recording kept (the player's table is not
// touched), and tells the page how it ended. Returns the exit status (2 for a
// bad file, estado_desacuerdo when the replay parted from its recording).
int reproducir(int ritmo, const Juego& juego);

// The bytes of archivo_reproduccion (none when it cannot be read).
std::vector<std::uint8_t> elegida();

// The page's replay asked for since the last call, at its speed in percent;
// nothing when none.
std::optional<int> reproduccion_pedida();

}  // namespace plataforma::web
