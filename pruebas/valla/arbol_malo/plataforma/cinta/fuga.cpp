#include "plataforma/escritorio/sesion.hpp"  // mal
#include "plataforma/maquina/maquina.hpp"
