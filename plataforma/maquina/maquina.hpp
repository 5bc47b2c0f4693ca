// The emulated PC: its devices, the host that shows it, and the one machine
// that is current while a program runs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "plataforma/maquina/anfitrion.hpp"
#include "plataforma/maquina/cabezal.hpp"
#include "plataforma/maquina/consola.hpp"
#include "plataforma/maquina/cuadro.hpp"
#include "plataforma/maquina/disco.hpp"
#include "plataforma/maquina/eventos.hpp"
#include "plataforma/maquina/grafico.hpp"
#include "plataforma/maquina/interprete.hpp"
#include "plataforma/maquina/monton.hpp"
#include "plataforma/maquina/raton.hpp"
#include "plataforma/maquina/reloj.hpp"
#include "plataforma/maquina/teclado.hpp"
#include "plataforma/maquina/temporizador.hpp"
#include "plataforma/maquina/video.hpp"

namespace plataforma {

// Thrown by the standard exit: it unwinds the program to the host start-up,
// which closes the window and returns the status.
struct FinPrograma {
    int estado;
    // The run was ended from outside (a close request, a replay's Escape or
    // its tape's end), not by the program.
    bool desde_fuera = false;
};

struct Opciones {
    std::filesystem::path carpeta = ".";  // the current directory of the program
    bool raton = true;                    // a mouse driver is installed
    bool fallar_restauracion = false;     // _setvideomode(-1) reports failure
    int velocidad = 100;                  // percent of the default pace; 0 = no limit
    int botones_raton = 3;                // buttons of the mouse behind the driver; 0 = none
    // The mouse driver of this version: a press that comes with a move waits
    // for a position read, and the reset centres the pointer. False only to
    // replay a recording made before (see raton.hpp).
    bool raton_nuevo = true;
    // A plain program with no window, in the host's terminal: the command
    // interpreter's "cls" clears the terminal (terminal.hpp), not the screen.
    bool terminal = false;
};

// One access of the program to a port, as it crosses the machine's door:
// reads with the value they found.
struct AccesoPuerto {
    bool salida;
    std::uint16_t puerto;
    std::uint8_t valor;
};

// Who watches the machine's doors (the bench does): every call of the
// program's device layer into the machine's mouse driver and ports, as it
// crosses, after the machine has answered it.
class Mirilla {
  public:
    virtual ~Mirilla() = default;
    // Interrupt 33h: the registers as they came in and as they go back.
    virtual void int33(const Registros& entrada, const Registros& salida) = 0;
    virtual void puerto(const AccesoPuerto& acceso) = 0;
};

// An event as the tape takes it, and back.
Toma toma_de(const Evento& e);
Evento evento_de(const Toma& t);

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
    Disco disco;  // the current directory, as the machine's drive

    // The host's input, waiting for the next sync point.
    ColaEventos eventos;
    // When the next frame is due, and the last one handed out.
    Cadencia cadencia;
    // The head of the run's recording or replay, when there is one (not
    // owned).
    Cabezal* cinta = nullptr;

    // The machine's doors, as the program's device layer reaches them.
    void int33(Registros& r) {
        const Registros entrada = r;
        raton.interrupcion(r);
        if (mirilla) mirilla->int33(entrada, r);
    }
    void outp(std::uint16_t puerto, std::uint8_t valor) {
        temporizador.salida(puerto, valor);
        if (mirilla) mirilla->puerto({true, puerto, valor});
    }
    std::uint8_t inp(std::uint16_t puerto) {
        const std::uint8_t valor = temporizador.entrada(puerto);
        if (mirilla) mirilla->puerto({false, puerto, valor});
        return valor;
    }
    // Who watches the doors, when someone does (not owned).
    Mirilla* mirilla = nullptr;

    // A sync point: the program is between two steps of its work, its screen
    // whole. The host's pending input is taken, and a frame goes out when one
    // is due.
    void sincronizar();
    // Blocks until the keyboard buffer holds a key (frames go on meanwhile:
    // the cursor blinks, the pointer moves).
    void esperar_tecla();
    // What the program waits for now: nothing (it runs), one key, or a typed
    // line. A host may offer its own ways in (a phone's keyboard, a tap).
    enum class Espera { nada, tecla, linea };
    Espera espera() const {
        return consola.leyendo_linea() ? Espera::linea : esperando_ ? Espera::tecla : Espera::nada;
    }
    // The machine's work waits for the host's clock: sleep until `hasta_us`.
    void dormir_hasta(std::int64_t hasta_us);

    // The program ends (the standard exit).
    [[noreturn]] void salir(int estado) { throw FinPrograma{estado}; }
    // The run is ended from outside the program.
    [[noreturn]] void cortar(int estado) { throw FinPrograma{estado, true}; }

    // The checksum of the screen as it is now (contents and colours).
    std::uint32_t suma_pantalla() const;

  private:
    bool esperando_ = false;  // inside esperar_tecla, the keyboard empty
    // The one place where input enters the machine: every event the host has
    // posted goes to its device, at the machine's time now.
    void tomar_eventos();
    // An event's device acts on it.
    void actuar(const Evento& e);
    // A relative move as the absolute one it makes now (any other event as
    // it is): where the driver's position goes with it.
    Evento absoluto(const Evento& e);
    // `donde`: the host's pointer before the first of them.
    void juntar_movimientos(std::vector<Toma>& rs, std::pair<int, int> donde) const;
    // When the frame kept goes out, on the host's clock (Cadencia::nunca
    // when there is none), and whether it is time.
    std::int64_t salida_ns() const;
    void presentar_si_toca();
    void presentar(const Cuadro& c);
    // Keeps the screen as the coming refresh's frame when due (`ultima`: no
    // other sync point comes before it).
    void tomar_cuadro(bool ultima);
    // A screenshot: the screen as it stands, shown and taken by the host
    // (`propia`: asked for by the player now, not by the recording replayed).
    void capturar_pantalla(bool propia);
    // When the screen wants the host again during a wait for input (a frame
    // due, the cursor's next blink), on the host's clock; INT64_MAX for never.
    std::int64_t proxima_imagen_us() const;
    Cuadro::Cursor cursor() const;
    Cuadro::Puntero puntero() const;

    std::int64_t ultima_sincronia_ns_ = 0;
    // The last screen checksum, and the screen it was of.
    mutable struct {
        bool hay = false;
        std::uint64_t version = 0;
        int alto = 0;
        std::array<std::uint32_t, 16> colores{};
        std::uint32_t valor = 0;
    } suma_;
    std::vector<Toma> tomados_;   // the input of one sync point, for the tape
    std::vector<Toma> escritos_;  // ... as it is written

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
