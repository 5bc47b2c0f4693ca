/*
 * Hands the interrupt, port and clock calls to whichever machine is current at that moment.
 */
#include "quimpo/dispositivos/puertos.hpp"

#include "plataforma/maquina/maquina.hpp"

namespace quimpo {

using plataforma::maquina;

void int33(registros* r) {
    // The machine works on a copy in its own register type, and all four registers are then
    // written back.
    plataforma::Registros regs{r->ax, r->bx, r->cx, r->dx};
    maquina().int33(regs);
    *r = {regs.ax, regs.bx, regs.cx, regs.dx};
}
void outp(std::uint16_t puerto, std::uint8_t valor) {
    maquina().outp(puerto, valor);
}
std::uint8_t inp(std::uint16_t puerto) {
    return maquina().inp(puerto);
}
std::int32_t clock() {
    return maquina().reloj.clock();
}
void esperar_reloj(std::int32_t valor) {
    maquina().reloj.esperar_hasta(valor);
}

}  // namespace quimpo
