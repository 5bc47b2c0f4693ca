// What a first-stage frame step of a match costs the machine, without the
// game: the mouse position, the target image (58 x 40), the bottom strip
// (639 x 21), the cannon (25 x 19), the left button, and the missile's two
// pixels. The pace tests and the pace benchmark run it.
#pragma once

#include "plataforma/maquina/maquina.hpp"

namespace prueba {

inline void paso_de_juego(plataforma::Maquina& m) {
    plataforma::Registros r{3, 0, 0, 0};
    m.int33(r);
    m.reloj.gastar_dibujo(58 * 40);
    m.reloj.gastar_dibujo(639 * 21);
    m.reloj.gastar_dibujo(25 * 19);
    r = {3, 0, 0, 0};
    m.int33(r);
    m.reloj.gastar_dibujo(1);
    m.reloj.gastar_dibujo(1);
}

}  // namespace prueba
