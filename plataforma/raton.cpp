#include "plataforma/raton.hpp"

namespace plataforma {

void Raton::interrupcion(Registros&) {}

}  // namespace plataforma
