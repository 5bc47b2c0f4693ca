// Placeholder until the high scores land.
#include "quimpo/marcador.hpp"

#include "quimpo/dispositivos/grafico.hpp"

namespace quimpo {

void marcador(const char*, std::int16_t) { _setvideomode(-1); }

}  // namespace quimpo
