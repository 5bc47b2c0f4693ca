// The browser host: shows the machine's frames on the page's canvas, posts
// the page's keys, pointer and touches into the machine's queue, and plays
// the speaker through Web Audio. The program's waits yield to the browser
// (the module is built with Asyncify): a sleep returns to the page's event
// loop and comes back when its time is up or input arrives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "plataforma/maquina/anfitrion.hpp"
#include "plataforma/maquina/reloj_partida.hpp"
#include "plataforma/maquina/volumen.hpp"
#include "plataforma/web/audio_web.hpp"

namespace plataforma::web {

// The host's monotonic clock: microseconds since the page opened (the
// machine's leaves out its pauses).
std::int64_t reloj_us();

class AnfitrionWeb final : public Anfitrion {
  public:
    // `vaciar_tabla` does what the page's "empty the table" control asks for;
    // it runs while the program sleeps or waits.
    explicit AnfitrionWeb(void (*vaciar_tabla)());

    // What the program waits for (0 nothing, 1 a key, 2 a typed line), asked
    // at every sync point; the page is told each change.
    std::function<int()> espera;

    std::int64_t ahora_us() override { return reloj_.ahora(); }
    void dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) override;
    void esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) override;
    void presentar(const Cuadro& c) override;
    void altavoz(std::int64_t t_us, double hz) override;

  private:
    // Posts the page's queued input into `cola`; returns whether there was any.
    bool tomar(ColaEventos& cola, bool siempre);
    // Hands the page the time to sleep, at most until `hasta_us` on the
    // host's clock; input wakes it sooner.
    void ceder(std::int64_t hasta_us);
    // Hands the page the last frame's screen alone, for its screenshot control.
    void dar_captura();

    // The pause: the machine is held inside the host's call until it ends.
    enum class Pausa { no, tecla, foco };
    void pausar(Pausa por);
    void reanudar();
    void mientras_pausa(ColaEventos& cola);
    // A volume key (0 down, 1 up, 2 mute) or the page's level (3, `nivel`).
    void cambiar_volumen(int cual, int nivel);

    void (*vaciar_tabla_)();
    RelojPartida reloj_{&reloj_us};
    Pausa pausa_ = Pausa::no;
    std::int64_t ultimo_altavoz_us_ = 0;  // the stamp of the last speaker change
    Volumen volumen_;
    AudioWeb audio_;
    std::int64_t ultima_toma_us_ = -1'000'000;
    std::vector<std::uint8_t> rgba_;  // the frame as the canvas takes it
    // Of the last frame: its height, colours and the screen under its cursor
    // and arrow.
    int alto_ = 400;
    std::array<std::uint32_t, 18> paleta_{};
    std::vector<std::pair<std::uint32_t, std::uint8_t>> debajo_;
    std::vector<std::uint8_t> captura_;
    int espera_enviada_ = 0;
};

}  // namespace plataforma::web
