// What the process sets up before the window exists, so that the host's
// troubles do not end the game: errors of the X display server about windows
// that have just gone are logged and survived, and a write beyond the
// file-size limit fails (and is told) instead of killing the process.
#pragma once

namespace plataforma::sdl {

void instalar_resguardos();

}  // namespace plataforma::sdl
