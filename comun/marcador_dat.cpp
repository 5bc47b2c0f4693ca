#include "comun/marcador_dat.hpp"
