// The speaker through Web Audio: the host-independent synthesizer renders the
// speaker's changes into 48 kHz blocks, and the page plays each block at its
// place on the audio context's clock, a little ahead of the time it sounds.
// Browsers start sound only after a key or a touch: until the page's audio
// context runs, the changes are dropped and the game runs silent, with the
// same timing.
#pragma once

#include <array>
#include <cstdint>

#include "plataforma/maquina/sintetizador.hpp"

namespace plataforma::web {

class AudioWeb {
  public:
    static constexpr int muestras_por_segundo = 48000;
    static constexpr int muestras_por_bloque = 480;  // 10 ms
    // How far ahead of the audio clock the blocks are handed over, and the
    // synthesizer's latency, which must cover that and a block more, with room
    // for a change that reaches it a few ms after it happened.
    static constexpr std::int64_t adelanto_muestras = 1920;  // 40 ms
    static constexpr std::int64_t latencia_us = 80'000;
    // The silence after which the page's audio context is suspended.
    static constexpr std::int64_t silencio_para_parar_us = 1'000'000;

    void cambio(std::int64_t t_us, double hz);
    // Renders and hands over the blocks that the audio clock will need soon.
    void atender(std::int64_t ahora_us);
    // The machine paused at machine time `t_us`: the speaker falls silent,
    // and once that silence has been handed over the context rests. It went
    // on after `hueco_us` of the page's clock: the note takes up again.
    void pausa(std::int64_t t_us);
    void reanudacion(std::int64_t t_us, std::int64_t hueco_us);
    // A tone sounds: the page must come back before the handed blocks run out.
    bool sonando() const { return hz_ > 0 && !parado_; }

  private:
    Sintetizador sintetizador_{muestras_por_segundo, latencia_us};
    bool activo_ = false;
    // The audio clock's sample where the synthesizer's 0 plays (moved on by
    // every hold-up of the page that ran the clock dry).
    std::int64_t origen_ = 0;
    std::int64_t generadas_ = 0;  // samples rendered
    double hz_ = 0;
    std::int64_t ultimo_cambio_us_ = 0;  // machine time of the last change
    bool parado_ = false;                // the context is suspended for silence
    // In a pause, the blocks handed over since it began (-1: no pause).
    int bloques_en_pausa_ = -1;
    // The silence of a pause is handed over, past the synthesizer's latency,
    // before the context rests.
    static constexpr int bloques_antes_de_parar = 15;
    std::array<std::int16_t, muestras_por_bloque> bloque_{};
};

}  // namespace plataforma::web
