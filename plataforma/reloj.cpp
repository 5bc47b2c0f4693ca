#include "plataforma/reloj.hpp"

#include "plataforma/maquina.hpp"

namespace plataforma {

Reloj::Reloj(Maquina& m) : m_(m) {}
std::int32_t Reloj::clock() { return std::int32_t(m_.anfitrion.ahora_us() / 1000); }
void Reloj::gastar_dibujo(std::int64_t) {}
void Reloj::gastar_llamada() {}
void Reloj::reanudar() {}

}  // namespace plataforma
