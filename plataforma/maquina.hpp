// The emulated PC: its devices, the host that shows it, and the one machine
// that is current while a program runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "plataforma/anfitrion.hpp"
#include "plataforma/consola.hpp"
#include "plataforma/grafico.hpp"
#include "plataforma/interprete.hpp"
#include "plataforma/monton.hpp"
#include "plataforma/raton.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/teclado.hpp"
#include "plataforma/temporizador.hpp"
#include "plataforma/video.hpp"

namespace plataforma {

// Thrown by the standard exit: it unwinds the program to the host start-up,
// which closes the window and returns the status.
struct FinPrograma {
    int estado;
};

struct Opciones {
    std::filesystem::path carpeta = ".";  // the current directory of the program
    bool raton = true;                    // a mouse driver is installed
    bool fallar_restauracion = false;     // _setvideomode(-1) reports failure
    int velocidad = 100;                  // percent of the default pace; 0 = no limit
};

class Cinta;

class Maquina {
  public:
    Maquina(Anfitrion& anfitrion, Opciones opciones = {});
    Maquina(const Maquina&) = delete;
    Maquina& operator=(const Maquina&) = delete;

    Anfitrion& anfitrion;
    Opciones opciones;

    Video video;
    Monton monton;
    Teclado teclado;
    Consola consola;
    Grafico grafico;
    Interprete interprete;
    Raton raton;
    Temporizador temporizador;
    Reloj reloj;

    // The run's recording or replay, when there is one (not owned).
    Cinta* cinta = nullptr;
    // The final score of each match, as the program tells it when one ends.
    std::vector<int> puntuaciones;

    // The machine's doors, as the program's device layer reaches them.
    void int33(Registros& r) { raton.interrupcion(r); }
    void outp(std::uint16_t puerto, std::uint8_t valor) { temporizador.salida(puerto, valor); }
    std::uint8_t inp(std::uint16_t puerto) { return temporizador.entrada(puerto); }

    // A sync point: the host takes its events and presents when due.
    void sincronizar();
    // Blocks until the keyboard buffer holds a key.
    void esperar_tecla();

    [[noreturn]] void salir(int estado) { throw FinPrograma{estado}; }

    // The checksum of the screen as it is now (contents and colours).
    std::uint32_t suma_pantalla() const;

  private:
    // The tape's checks at a sync point: a checksum when one is due; a replay
    // that has parted from its recording, or come to its end, ends the run.
    void revisar_cinta();
};

// The machine of the program that is running. Only valid inside MaquinaActual.
Maquina& maquina();

// Makes a machine current for the scope of a run.
class MaquinaActual {
  public:
    explicit MaquinaActual(Maquina& m);
    ~MaquinaActual();
    MaquinaActual(const MaquinaActual&) = delete;
    MaquinaActual& operator=(const MaquinaActual&) = delete;

  private:
    Maquina* anterior_;
};

// Runs a whole program on `m`: makes it current, calls `programa` and returns
// its exit status (0 when it returns normally).
int ejecutar(Maquina& m, int (*programa)());

}  // namespace plataforma
