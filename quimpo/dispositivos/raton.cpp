// The game's mouse layer: one generic call that carries AX, BX, CX and DX to
// the mouse driver and back, and a wrapper for each driver function.
#include "quimpo/dispositivos/raton.hpp"

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/puertos.hpp"

namespace quimpo {

// All four values are read before the call and stored afterwards in the order a, b, c, d, so the
// pointers may be the same: the last store, DX, is then what remains.
void raton(std::int16_t* a, std::int16_t* b, std::int16_t* c, std::int16_t* d) {
    registros r;
    r.ax = static_cast<std::uint16_t>(*a);
    r.bx = static_cast<std::uint16_t>(*b);
    r.cx = static_cast<std::uint16_t>(*c);
    r.dx = static_cast<std::uint16_t>(*d);
    int33(&r);
    *a = static_cast<std::int16_t>(r.ax);
    *b = static_cast<std::int16_t>(r.bx);
    *c = static_cast<std::int16_t>(r.cx);
    *d = static_cast<std::int16_t>(r.dx);
}

void instala() {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    a = 0;
    raton(&a, &b, &c, &d);
    // The reset answers in AX, where 0 means no driver, and leaves the number of buttons in BX.
    if (a == 0)
        printf(" RATON NO INSTALADO");
    else
        printf(" RATON DE %d BOTONES INSTALADO", b);
}

void ver() {
    std::int16_t a = 0;
    a = 1;
    // One variable serves as all four registers, since nothing that comes back is read.
    raton(&a, &a, &a, &a);
}

void oculta() {
    std::int16_t a = 0;
    a = 2;
    raton(&a, &a, &a, &a);
}

// The buttons that come back in b are dropped, so a caller that also wants them asks the driver a
// second time through izq, der or cen.
void pos(std::int16_t* x, std::int16_t* y) {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    a = 3;
    raton(&a, &b, &c, &d);
    *x = c;
    *y = d;
}

std::int16_t der() {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    a = 3;
    raton(&a, &b, &c, &d);
    // The bit is returned in place, so test it against 0, not 1: with left and right down b is 3,
    // and 3 & 2 gives 2.
    return static_cast<std::int16_t>(b & 2);
}

std::int16_t izq() {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    a = 3;
    raton(&a, &b, &c, &d);
    return static_cast<std::int16_t>(b & 1);
}

std::int16_t cen() {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    a = 3;
    raton(&a, &b, &c, &d);
    return static_cast<std::int16_t>(b & 4);
}

std::int16_t solizq() {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    a = 6;
    b = 1;
    raton(&a, &b, &c, &d);
    return static_cast<std::int16_t>(a & 1);
}

// The parameters are copies, so what the driver writes back never reaches the caller.
void poner(std::int16_t c, std::int16_t d) {
    std::int16_t a = 0, b = 0;
    a = 4;
    raton(&a, &b, &c, &d);
}

void maxhor(std::int16_t c, std::int16_t d) {
    std::int16_t a = 0, b = 0;
    a = 7;
    raton(&a, &b, &c, &d);
}

void maxver(std::int16_t c, std::int16_t d) {
    std::int16_t a = 0, b = 0;
    a = 8;
    raton(&a, &b, &c, &d);
}

void sensi() {
    std::int16_t a = 0, b = 0, c = 0, d = 0;
    // With 30 across and 60 down, the same hand movement carries the pointer half as far
    // vertically.
    a = 15;
    c = 30;
    d = 60;
    raton(&a, &b, &c, &d);
}

}  // namespace quimpo
