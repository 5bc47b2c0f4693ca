// The machine's doors that the device layer goes through: the software
// interrupt 33h, byte ports, and the C library's clock.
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

}  // namespace quimpo
