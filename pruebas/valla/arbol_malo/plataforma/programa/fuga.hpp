// The game as the start-ups hand it to a run, reaching a host or the desktop
// program (which the page has not), and its own reach beside (unmarked).
#pragma once

#include <emscripten.h>  // mal
#include <string>
#include <unistd.h>  // mal

#include "comun/marcador_dat.hpp"
#include "plataforma/cinta/inicio.hpp"
#include "plataforma/escritorio/sesion.hpp"  // mal
#include "plataforma/sdl/png.hpp"            // mal
#include "quimpo/main.hpp"
