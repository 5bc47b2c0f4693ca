#include <SDL.h>
#include <emscripten.h>  // mal

#include "plataforma/escritorio/ajustes.hpp"
#include "plataforma/programa/juego_quimpo.hpp"  // mal
#include "plataforma/web/anfitrion_web.hpp"      // mal
#include "quimpo/main.hpp"                       // mal
