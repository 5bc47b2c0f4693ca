// The machine's time: the C library's clock() and the pace at which the
// emulated PC runs (its drawing and its calls cost machine time, and machine
// time is held to the wall clock).
#pragma once

#include <cstdint>

namespace plataforma {

class Maquina;

class Reloj {
public:
    explicit Reloj(Maquina& m);

    // Milliseconds since the program started.
    std::int32_t clock();
    // Charges the machine for an operation that wrote `pixeles` pixels.
    void gastar_dibujo(std::int64_t pixeles);
    // Charges one interrupt or one console write.
    void gastar_llamada();
    // After a wait for input: machine time resumes at wall time.
    void reanudar();

private:
    Maquina& m_;
};

}  // namespace plataforma
