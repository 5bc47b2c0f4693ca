// The machine's doors that the device layer goes through: the software
// interrupt 33h, byte ports, and the C library's clock (with the hint of a
// loop that spins until the clock reaches a value).
#pragma once

#include <cstdint>

namespace quimpo {

struct registros {
    std::uint16_t ax, bx, cx, dx;
};

void int33(registros* r);
void outp(std::uint16_t puerto, std::uint8_t valor);
std::uint8_t inp(std::uint16_t puerto);
std::int32_t clock();
// The body of a loop that spins until clock() reaches `valor`: tells the
// machine what the loop waits for (as a processor's pause instruction would),
// so that it sleeps till then.
void esperar_reloj(std::int32_t valor);

}  // namespace quimpo
