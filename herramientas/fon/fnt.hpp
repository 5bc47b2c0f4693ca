// Writing Windows raster fonts: the FNT font resource (versions 2.0 and 3.0)
// and the NE executable (.fon) that carries a set of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "herramientas/fon/pcf.hpp"

namespace fon {

// One character cell: `ancho` columns of the font's height, row-major, one
// byte a pixel (0 or 1).
struct Celda {
    int ancho = 0;
    std::vector<std::uint8_t> pixeles;
};

struct FuenteFnt {
    int version = 0x200;  // 0x200 or 0x300
    std::string cara;
    std::string derechos;  // at most 59 characters are kept
    int puntos = 0, resolucion_x = 75, resolucion_y = 75;
    int alto = 0, sube = 0, interlineado = 0;
    int peso = 400;
    bool fija = false;
    int familia = 0x10;                           // the pitch and family byte's family (Roman)
    int primero = 32, ultimo = 255, defecto = 0;  // defecto counts from `primero`
    std::vector<Celda> celdas;                    // primero .. ultimo
};

// The FNT bytes of a font.
std::vector<std::uint8_t> escribir_fnt(const FuenteFnt& f);

// A .fon: a small MZ header and an NE executable whose resource table holds a
// font directory and the given FNT resources.
std::vector<std::uint8_t> escribir_fon(const std::vector<std::vector<std::uint8_t>>& fnts,
                                       std::string_view modulo, std::string_view descripcion);

// The cell that a PCF glyph fills: its advance wide and the font's height
// (`sube` rows above the baseline) tall, with its ink placed by its bearings.
// A glyph whose ink sticks out left of its origin or right of its advance gets
// a cell widened to hold all of it, the ink moved right by the left overhang.
Celda celda_de(const GlifoPcf& g, int alto, int sube);

// Converts a PCF font to an FNT font of the characters primero..ultimo, cells
// as tall as the tallest glyph needs. Characters that the PCF lacks get the
// default character's cell.
FuenteFnt de_pcf(const FuentePcf& p, std::string_view cara, int primero, int ultimo);

}  // namespace fon
