// The champions list: the ranked table on its framed screen, best first.
#pragma once

#include "comun/marcador_dat.hpp"

namespace quimpo {

// Shows entries 9 down to 0 of `lista` (their names upper-cased in place),
// then `aviso` when there is one, waits for a key and returns in the start-up
// text mode.
void moslista(comun::listado lista[], const char* aviso = nullptr);

}  // namespace quimpo
