#include "comun/marcador_dat.hpp"
#include "quimpo/dispositivos/archivos.hpp"  // mal
