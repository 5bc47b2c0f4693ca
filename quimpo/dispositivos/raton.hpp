// The game's mouse layer: one generic call to the mouse driver (interrupt 33h)
// and one wrapper a driver function.
#pragma once

#include <cstdint>

namespace quimpo {

// Loads AX, BX, CX, DX from *a, *b, *c, *d, calls the driver, stores them back.
void raton(std::int16_t* a, std::int16_t* b, std::int16_t* c, std::int16_t* d);

void instala();                               // 0: reset, and says what it found
void ver();                                   // 1: show the pointer
void oculta();                                // 2: hide the pointer
void pos(std::int16_t* x, std::int16_t* y);   // 3: position
std::int16_t der();                           // 3: 2 while the right button is down
std::int16_t izq();                           // 3: 1 while the left button is down
std::int16_t cen();                           // 3: 4 while the middle button is down
std::int16_t solizq();                        // 6: release data of the left button
void poner(std::int16_t c, std::int16_t d);   // 4: set the position
void maxhor(std::int16_t c, std::int16_t d);  // 7: horizontal range
void maxver(std::int16_t c, std::int16_t d);  // 8: vertical range
void sensi();                                 // 15: mickeys per 8 pixels

}  // namespace quimpo
