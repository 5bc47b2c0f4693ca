#include <SDL.h>  // mal
#include <emscripten.h>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/escritorio/sesion.hpp"  // mal
#include "plataforma/sdl/png.hpp"            // mal
