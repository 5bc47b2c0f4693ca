// The window's icon: the game's target face as herramientas/icono draws it at
// build time (the same drawing as the installed icons), compiled in.
#pragma once

#include <cstdint>

namespace plataforma::sdl {

extern const int icono_lado;
// icono_lado x icono_lado pixels, row by row, each 0xAARRGGBB (transparent
// around the face).
extern const std::uint32_t icono_pixeles[];

}  // namespace plataforma::sdl
