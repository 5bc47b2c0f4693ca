// The host: whatever shows the emulated PC to a person (a window) or to a test
// (the bench). The machine calls down into it at its sync points; the host
// calls back up only to hand over input (keys into the keyboard buffer).
#pragma once

#include <cstdint>

namespace plataforma {

class Maquina;

// The pointing device as the host sees it, already mapped onto the pixels of
// the current video mode (the host knows where the picture lies in its window).
struct EstadoPuntero {
    int x = 0;             // 0 .. ancho-1 of the current mode
    int y = 0;             // 0 .. alto-1
    unsigned botones = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

class Anfitrion {
  public:
    virtual ~Anfitrion() = default;

    // Microseconds on the host's monotonic clock (the bench's is virtual).
    virtual std::int64_t ahora_us() = 0;

    // The machine has nothing to do until `hasta_us` on the host's clock: the
    // real host sleeps (keeping its window alive), the bench moves its clock on.
    virtual void dormir_hasta(Maquina& m, std::int64_t hasta_us) = 0;

    // A sync point: take the host's pending events (keys go into the machine's
    // keyboard buffer) and present the screen if it changed and a refresh is due.
    virtual void sincronizar(Maquina& m) = 0;

    // The program waits for a key and the keyboard buffer is empty: block until
    // input arrives (and put it into the keyboard buffer). The bench delivers its
    // next scripted input, or fails the run when its script has none left.
    virtual void esperar_tecla(Maquina& m) = 0;

    // The pointing device's live state. Hosts without one report a still pointer.
    virtual EstadoPuntero puntero(const Maquina&) { return {}; }
    // Number of buttons of the host's pointing device; 0 when there is none.
    virtual int botones_puntero() const { return 3; }

    // The PC speaker changed at machine time `t_us`: it now sounds `hz` (0 =
    // silent).
    virtual void altavoz(std::int64_t /*t_us*/, double /*hz*/) {}
};

}  // namespace plataforma
