#include <SDL.h>     // mal
#include <unistd.h>  // mal

#include <cstdio>

#include "comun/marcador_dat.hpp"
#include "plataforma/maquina/maquina.hpp"  // mal
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/tabla.hpp"
