// The host: whatever shows the emulated PC to a person (a window, a browser
// page) or to a test (the bench). The line between the two is narrow: input
// goes up as events into the machine's queue, frames and speaker changes come
// down, and time is the host's clock. A host never looks into the machine's
// devices; it knows the machine only through these calls.
#pragma once

#include <cstdint>

#include "plataforma/maquina/cuadro.hpp"
#include "plataforma/maquina/eventos.hpp"

namespace plataforma {

class Anfitrion {
  public:
    virtual ~Anfitrion() = default;

    // Microseconds on the host's monotonic clock (the bench's is virtual).
    // Machine time follows it.
    virtual std::int64_t ahora_us() = 0;

    // The machine has nothing to do until `hasta_us` (its next frame's work
    // starts then, or the program waits for the clock): sleep until then.
    // Input that arrives meanwhile goes into `cola` (the machine takes it at
    // its next sync point).
    virtual void dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) = 0;

    // The machine waits for input: post what is pending into `cola`, and
    // unless something was posted, wait for more until `hasta_us` (when the
    // machine has a frame to show). A time already past only collects what
    // is pending: every sync point asks so, and it must be cheap. The bench
    // types its script's next key here when the time is still to come.
    virtual void esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) = 0;

    // A frame, to be shown now. Every frame is shown: its changes are against
    // the frame before.
    virtual void presentar(const Cuadro&) {}

    // A screenshot of the frame just shown: the machine asks for one at the
    // sync point after the host's screenshot key (`propia`: the player's own,
    // kept where the player's pictures go), and a replay where its recording
    // did (not the player's: the recorded run's picture, taken again).
    virtual void capturar(bool /*propia*/) {}

    // The PC speaker changed at machine time `t_us`: it now sounds `hz` (0 =
    // silent).
    virtual void altavoz(std::int64_t /*t_us*/, double /*hz*/) {}
};

}  // namespace plataforma
