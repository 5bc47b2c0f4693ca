// The bench: a scripted host with a virtual clock. It runs a whole program
// in-process on a fresh machine, typing what its script says each time the
// program waits for a key, and records what the program showed and played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plataforma/maquina.hpp"
#include "plataforma/sdl/png.hpp"

#include <gtest/gtest.h>

namespace banco {

// What the script types, step by step. A step is delivered when the program
// waits for a key and the keyboard is empty.
class Guion {
  public:
    Guion& tecla(char32_t caracter);       // one character key
    Guion& tecla(plataforma::Especial e);  // Enter, Escape, F1, ...
    Guion& texto(std::string_view utf8);   // characters, no Enter
    Guion& linea(std::string_view utf8);   // characters, then Enter
    Guion& intro() { return tecla(plataforma::Especial::intro); }

    struct Paso {
        std::vector<plataforma::Tecla> teclas;
    };
    const std::vector<Paso>& pasos() const { return pasos_; }

  private:
    std::vector<Paso> pasos_;
};

struct Tono {
    double hz;
    std::int64_t inicio_ms, largo_ms;
};

struct Opciones {
    plataforma::Opciones maquina{};
    int fallar_reserva = 0;  // the n-th allocation fails (1 = the first); 0 = none
    // The mouse as the game's next read will find it; called at every read.
    std::function<plataforma::EstadoPuntero(const plataforma::Maquina&)> raton;
    int botones = 3;
    // Called at every key wait, before the script types, with the machine.
    std::function<void(plataforma::Maquina&)> en_espera;
    // Machine time after which the run is stopped as hung.
    std::int64_t limite_ms = 30 * 60 * 1000;
};

struct Resultado {
    int estado = -1;
    std::string error;                            // empty when the run ended by itself
    std::vector<plataforma::ImagenRgb> capturas;  // the screen at each scripted step
    plataforma::ImagenRgb final;                  // the screen when the run ended
    std::vector<Tono> tonos;
    std::int64_t tiempo_ms = 0;  // machine time of the whole run
    bool bien() const { return error.empty(); }
};

// Runs `programa` on a fresh machine driven by `guion`.
Resultado ejecutar(int (*programa)(), const Guion& guion, Opciones opciones = {});

// Reads the characters of a text row back from a screen (rows and columns
// from 1): each cell whose pixels are a glyph in one colour on black gives that
// CP437 byte, anything else '?'.
std::string texto_en(const plataforma::ImagenRgb& pantalla, int fila, int columna, int largo);
// The colour of the glyph of a cell (0xRRGGBB), or 0 for an empty cell.
std::uint32_t color_en(const plataforma::ImagenRgb& pantalla, int fila, int columna);

// Compares a screen with the golden PNG `pruebas/esperado/<nombre>.png`. With
// QUIMPO_REGENERAR=1 it writes the golden instead. On a mismatch it writes the
// screen beside the test binary as <nombre>.obtenido.png and says where.
::testing::AssertionResult igual_a_esperado(const plataforma::ImagenRgb& pantalla,
                                            std::string_view nombre);

// A fresh empty folder under the test temporary directory.
std::filesystem::path carpeta_temporal(std::string_view nombre);

}  // namespace banco
