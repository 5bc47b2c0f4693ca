#include "comun/marcador_dat.hpp"
#include "plataforma/maquina/disco.hpp"  // mal
#include "plataforma/maquina/video.hpp"  // mal
#include "quimpo/dispositivos/archivos.hpp"
