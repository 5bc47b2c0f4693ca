#include "comun/marcador_dat.hpp"
#include "plataforma/maquina/disco.hpp"
#include "plataforma/maquina/video.hpp"  // mal
#include "quimpo/dispositivos/archivos.hpp"
