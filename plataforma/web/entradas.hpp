// What the page queues for the browser host, in one list: the kinds of input
// and the keys without a character, by the names the browser gives them. The
// page's script gets its numbers from here (a build-time tool writes them
// out as claves.js), so the two sides cannot drift apart.
#pragma once

#include <cstddef>
#include <iterator>

#include "plataforma/maquina/teclado.hpp"

namespace plataforma::web {

// The kinds of input the page queues.
enum Entrada : int {
    ninguna = 0,
    especial = 1,  // a key without a character: Especial's number
    caracter = 2,  // a typed character: its Unicode code point
    mover = 3,     // the pointer, on the current mode's pixels: x, y
    pulsar = 4,    // a button went down: 0 left, 1 right, 2 middle
    soltar = 5,    // and up
    vaciar = 6,    // the page's control that empties the table
    captura = 7,   // the page's screenshot control
    pausa = 8,     // Pause or F10 (0), the page hidden or out of focus (1), back (2)
    volumen = 9,   // F7 (0), F8 (1), F9 (2), the page's control's level (3, the level)
    cerrar = 10,   // the page ends the run (a replay takes its place)
};

struct NombreEntrada {
    const char* nombre;  // as the page's script names it
    Entrada entrada;
};
inline constexpr NombreEntrada nombres_entradas[] = {
    {"ESPECIAL", especial}, {"CARACTER", caracter}, {"MOVER", mover},     {"PULSAR", pulsar},
    {"SOLTAR", soltar},     {"VACIAR", vaciar},     {"CAPTURA", captura}, {"PAUSA", pausa},
    {"VOLUMEN", volumen},   {"CERRAR", cerrar},
};
// Every kind but none is named, in order: the page's script has them all.
static_assert([] {
    for (std::size_t i = 0; i < std::size(nombres_entradas); ++i)
        if (nombres_entradas[i].entrada != Entrada(i + 1)) return false;
    return std::size(nombres_entradas) == std::size_t(cerrar);
}());

// The keys without a character, by the browser's name of each (KeyboardEvent's
// key). F5, F11 and F12 stay the browser's (reload, full screen, its tools).
struct NombreTecla {
    const char* nombre;
    Especial tecla;
};
inline constexpr NombreTecla nombres_teclas[] = {
    {"Enter", Especial::intro},
    {"Escape", Especial::escape},
    {"Backspace", Especial::retroceso},
    {"Tab", Especial::tabulador},
    {"F1", Especial::f1},
    {"F2", Especial::f2},
    {"F3", Especial::f3},
    {"F4", Especial::f4},
    {"F6", Especial::f6},
    {"F7", Especial::f7},
    {"F8", Especial::f8},
    {"F9", Especial::f9},
    {"F10", Especial::f10},
    {"ArrowUp", Especial::arriba},
    {"ArrowDown", Especial::abajo},
    {"ArrowLeft", Especial::izquierda},
    {"ArrowRight", Especial::derecha},
    {"Home", Especial::inicio},
    {"End", Especial::fin},
    {"PageUp", Especial::repag},
    {"PageDown", Especial::avpag},
    {"Insert", Especial::insertar},
    {"Delete", Especial::suprimir},
};

}  // namespace plataforma::web
