#include <cstdarg>

#include "plataforma/cinta/cinta.hpp"  // mal
#include "plataforma/maquina/maquina.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/tabla.hpp"  // mal
