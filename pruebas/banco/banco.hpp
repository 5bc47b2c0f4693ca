// The bench: a scripted host with a virtual clock. It runs a whole program
// in-process on a fresh machine, typing what its script says each time the
// program waits for a key, posting its timed events when the clock reaches
// them, and records what the program showed and played. Its input is the
// window's: events into the machine's queue.
#pragma once

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/maquina/maquina.hpp"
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
    // An event at machine time `t_ms` (a move, a button press or release, a
    // key), posted when the clock gets there; a key wait with no step left
    // lets the clock run on to it.
    Guion& en(std::int64_t t_ms, plataforma::Evento e);
    // A quick click of the left button at (x, y): pressed at `t_ms`, released
    // a millisecond later.
    Guion& clic(std::int64_t t_ms, int x, int y);

    struct Paso {
        std::vector<plataforma::Evento> teclas;
    };
    const std::vector<Paso>& pasos() const { return pasos_; }
    // The timed events, by time (microseconds).
    const std::vector<plataforma::Evento>& cronologia() const { return cronologia_; }

  private:
    std::vector<Paso> pasos_;
    std::vector<plataforma::Evento> cronologia_;
};

// The pointer as a scripted hand holds it. A hand is asked before each call
// of the mouse driver, and what changed since its last answer is posted as
// events (a move, buttons down and up) ahead of the call.
struct EstadoPuntero {
    int x = 0;  // on the current mode's pixels
    int y = 0;
    unsigned botones = 0;  // bit 0 left, bit 1 right, bit 2 middle
    bool clic = false;     // a quick left click as well: pressed and released at once
};

struct Tono {
    double hz;
    std::int64_t inicio_ms, largo_ms;
};

struct Opciones {
    plataforma::Opciones maquina{};
    int fallar_reserva = 0;  // the n-th allocation fails (1 = the first); 0 = none
    // Faults the machine's disk makes on purpose: its file layer fails the
    // n-th read, write or sync, or meets a size limit.
    plataforma::FallosDisco fallos_disco{};
    // The hand on the mouse, asked before every call of the driver.
    std::function<EstadoPuntero(const plataforma::Maquina&)> raton;
    int botones = 3;
    // Called at every key wait, before the script types, with the machine.
    std::function<void(plataforma::Maquina&)> en_espera;
    // Answers the key waits the script has no step for (else the run fails).
    std::function<plataforma::Tecla(plataforma::Maquina&)> tecla;
    int max_teclas = 1 << 30;  // key waits answered so, at most
    // Called each time the speaker starts a note, with the machine.
    std::function<void(const plataforma::Maquina&, double hz)> al_sonar;
    // Called with every frame the machine hands out.
    std::function<void(const plataforma::Cuadro&)> al_presentar;
    // Machine time after which the run is stopped as hung.
    std::int64_t limite_ms = 30 * 60 * 1000;
    // Records the run (its end written when it ends).
    plataforma::Cinta* cinta = nullptr;
};

// What crosses the machine's doors, as the program's device layer calls
// them: a test makes it the machine's mirilla for as long as it watches.
struct Puertas final : plataforma::Mirilla {
    struct Llamada {
        plataforma::Registros entrada, salida;
    };
    std::vector<Llamada> llamadas;                  // interrupt 33h
    std::vector<plataforma::AccesoPuerto> accesos;  // the ports
    void int33(const plataforma::Registros& entrada, const plataforma::Registros& salida) override {
        llamadas.push_back({entrada, salida});
    }
    void puerto(const plataforma::AccesoPuerto& a) override { accesos.push_back(a); }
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

// The bench as a host. `ejecutar` builds one for a run; tests of the
// machine's devices build one of their own, drive its clock by hand and watch
// what the machine does with it.
// Asks for a bench on the real clock.
inline constexpr struct EnTiempoReal {
} en_tiempo_real{};

class Banco final : public plataforma::Anfitrion {
  public:
    // A bench with no script and no time limit, for a test that drives a
    // machine itself.
    Banco() : guion_(guion_propio_), op_(op_propias_), r_(r_propio_) {
        op_propias_.limite_ms = INT64_MAX;
    }
    explicit Banco(EnTiempoReal) : Banco() { reloj_real = true; }
    Banco(const Guion& g, Opciones& o, Resultado& r) : guion_(g), op_(o), r_(r) {}
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;
    // Watches `m`: its hands, its key waits. The machine must be built on
    // this bench.
    void vigilar(plataforma::Maquina& m);
    Opciones& opciones() { return op_; }

    // The virtual clock: it moves only when the machine sleeps (or when the
    // test moves it).
    std::int64_t t_us = 0;
    // A slow host: every sleep overshoots, every sync point takes time.
    std::int64_t exceso_dormir_us = 0;
    std::int64_t coste_sincronizar_us = 0;
    // What the machine did with it.
    int dormidas = 0, sincronizadas = 0;
    struct Cambio {
        std::int64_t t_us;
        double hz;
    };
    std::vector<Cambio> altavoz_;          // every speaker change
    std::vector<std::int64_t> cuadros_us;  // the host's clock at each frame
    // On the real clock instead (the benchmarks: what the machine costs a
    // core): the host's monotonic clock, real sleeps, and each key wait
    // answered with a space `espera_tecla_us` after it began, the bench
    // waking every 10 ms meanwhile as a window's event loop would.
    bool reloj_real = false;
    std::int64_t espera_tecla_us = 2'000'000;

    std::int64_t ahora_us() override;
    void dormir_hasta(plataforma::ColaEventos& cola, std::int64_t hasta_us) override;
    void esperar_entrada(plataforma::ColaEventos& cola, std::int64_t hasta_us) override;
    void presentar(const plataforma::Cuadro& c) override;
    void altavoz(std::int64_t t_us, double hz) override;

  private:
    void limite();
    void cronologia(plataforma::ColaEventos& cola);
    void mano(plataforma::Maquina& m);
    void una_tecla(plataforma::Maquina& m, plataforma::ColaEventos& cola, std::int64_t hasta_us);

    Guion guion_propio_;
    Opciones op_propias_;
    Resultado r_propio_;
    const Guion& guion_;
    Opciones& op_;
    Resultado& r_;
    plataforma::Maquina* m_ = nullptr;
    std::size_t paso_ = 0, tecla_ = 0, evento_ = 0;
    int respondidas_ = 0;
    bool sonando_ = false;
    EstadoPuntero mano_{};
    bool mano_puesta_ = false;       // mano_ holds the hand's last answer
    std::int64_t tecla_en_us_ = -1;  // on the real clock: when the key comes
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
