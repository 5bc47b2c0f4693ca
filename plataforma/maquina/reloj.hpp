// The machine's time: the C library's clock() and the pace at which the
// emulated PC runs (its drawing and its calls cost machine time, and machine
// time is held to the wall clock).
//
// The game has no timer: its loops run as fast as the drawing and the mouse
// calls allow. So the machine has a speed, like the PCs it was written for:
// every drawing operation costs machine time in proportion to the pixels it
// writes, every interrupt and console write a fixed cost. Machine time is kept
// on the host's clock a frame at a time: the work that a refresh shows is done
// in one go just before that refresh (the host sleeps in between, once a
// refresh), so the machine runs up to a frame behind the host's clock and
// never more than a few ms ahead of it. After a wait for a key or a slow host
// it picks up at the host's time: no burst to catch up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plataforma {

class Maquina;

// The speed of the machine in percent of the default pace, from the
// environment variable QUIMPO_VELOCIDAD: a whole number from 0 (no limit) to
// 10000. Unset or empty gives 100; anything else gets one line on stderr and
// 100. The host start-up calls this once and puts it into Opciones::velocidad.
int velocidad_del_entorno();
// The parse alone: the speed that `texto` names, or nothing when it is not a
// whole number from 0 to 10000 (blanks around the digits are allowed).
std::optional<int> velocidad_de(std::string_view texto);

class Reloj {
  public:
    // The pace at 100 %: a first-stage frame step of a match costs 1/120 s,
    // the pace of the PCs that the game was written for, with a missile in
    // flight or without one. The step puts the target image (58 x 40), clears
    // the bottom strip (639 x 21), puts the cannon (25 x 19) and reads the
    // mouse twice; a missile in flight adds two pixels. With the pixels
    // carrying the cost and a small fixed cost an operation, the step costs
    // 8,321 us without a missile and 8,330 us with one: 120.2 and 120.0
    // passes a second (a fixed cost of 20 us made it 120.6 and 120.0). Both
    // stay within a refresh of a 60 Hz display at half the speed.
    static constexpr std::int64_t ns_por_pixel = 510;
    static constexpr std::int64_t ns_por_dibujo = 4'000;    // fixed cost of a drawing operation
    static constexpr std::int64_t ns_por_llamada = 20'000;  // an interrupt or a console write
    // How long before its refresh the work of a frame starts: the player's
    // input is then as fresh as it can be when the frame is made, and the
    // frame goes out as soon as it is whole, that much early at most.
    static constexpr std::int64_t antelacion_us = 2'000;
    // How far machine time may fall behind the host's clock before it gives
    // up catching up: more than a frame, since a frame's work starts a frame
    // behind.
    static constexpr std::int64_t atraso_max_us = 25'000;

    // The program starts when the machine is built: clock() is 0 then.
    explicit Reloj(Maquina& m);

    // Milliseconds of machine time since the program started. Reads one
    // after the other that keep finding the same value are a busy wait: from
    // the third on, a read yields (the host keeps its window alive and the
    // machine sleeps to the next tick). So a wait of 0 takes no time, and a
    // wait of n ms takes n ms and about n yields.
    std::int32_t clock();
    // The program busy-waits until clock() reaches `valor` (the C library's
    // delay): nothing the program does can change before then, so the machine
    // sleeps there in one go (a frame that falls due meanwhile goes out on
    // time). The program's next read finds the value.
    void esperar_hasta(std::int32_t valor);
    // Charges the machine for an operation that wrote `pixeles` pixels.
    void gastar_dibujo(std::int64_t pixeles);
    // Charges one interrupt or one console write.
    void gastar_llamada();
    // After a wait for input: machine time resumes at wall time.
    void reanudar();

    // Machine time, in microseconds on the host's clock, first brought up to
    // the host's time when it is a tick or more behind. Speaker changes are
    // stamped with it: a tone is held by reading the clock, which does the
    // same, so its start and its end are stamped on the same footing.
    std::int64_t ahora_us();
    // Machine time as it stands (for tests).
    std::int64_t tiempo_us() const { return t_ns_ / 1000; }
    std::int64_t tiempo_ns() const { return t_ns_; }
    // Machine time since the program started.
    std::int64_t desde_inicio_ns() const { return t_ns_ - inicio_us_ * 1000; }
    // Machine time goes on from `ns` since the program started (a replay's
    // tape says where a wait for a key ended).
    void seguir_en(std::int64_t ns) { t_ns_ = inicio_us_ * 1000 + ns; }
    // The machine did something else than read the clock (a port access): the
    // next read is not part of a busy wait.
    void actividad() { repetida_ = false; }

  private:
    void gastar(std::int64_t ns);
    // Machine time jumps forward to `t_ns`, following the host's clock: after
    // a wait, a slow host, or the program reading the wall. Every jump of
    // machine time that is not the machine's own work passes here.
    void alcanzar(std::int64_t t_ns);
    void no_quedarse_atras(std::int64_t host_us);
    void tomar_hora_si_adelantado(bool del_todo = false);
    std::int64_t empieza_cuadro_ns() const;

    Maquina& m_;
    std::int64_t inicio_us_;   // the host's time when the program started
    std::int64_t t_ns_;        // machine time, on the host's clock
    std::int32_t ultima_ = 0;  // the value of the last clock() read
    bool repetida_ = false;    // the last thing done was a clock() read
    int repeticiones_ = 0;     // reads before this one that found the same value
};

}  // namespace plataforma
