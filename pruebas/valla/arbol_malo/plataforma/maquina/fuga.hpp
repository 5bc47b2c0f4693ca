// The machine reaching above itself, and its own reach beside (unmarked).
#pragma once

#include <SDL.h>         // mal
#include <emscripten.h>  // mal
#include <fcntl.h>

#include "plataforma/cinta/cinta.hpp"  // mal
#include "plataforma/maquina/video.hpp"
#include "quimpo/tabla.hpp"  // mal
