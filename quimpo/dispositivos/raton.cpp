// Placeholder until the mouse layer lands.
#include "quimpo/dispositivos/raton.hpp"

namespace quimpo {

void raton(std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) {}
void instala() {}
void ver() {}
void oculta() {}
void pos(std::int16_t* x, std::int16_t* y) { *x = *y = 0; }
std::int16_t der() { return 0; }
std::int16_t izq() { return 0; }
std::int16_t cen() { return 0; }
std::int16_t solizq() { return 0; }
void poner(std::int16_t, std::int16_t) {}
void maxhor(std::int16_t, std::int16_t) {}
void maxver(std::int16_t, std::int16_t) {}
void sensi() {}

}  // namespace quimpo
