// The PC speaker turned into samples. The machine reports each change of the
// speaker stamped with its own time; the audio thread renders those changes at
// the sample that the stamp maps to, a fixed latency after they happened. The
// mapping from machine time to the sample clock is made once and then kept, so
// a tone lasts exactly what the game held it whenever the callbacks come.
//
// No host in here: any host's audio device can feed it, and tests drive it by
// hand.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

namespace plataforma {

class Sintetizador {
  public:
    static constexpr std::int16_t amplitud = 6000;

    Sintetizador(int muestras_por_segundo, std::int64_t latencia_us);

    // Game thread: the speaker sounds `hz` from machine time `t_us` on (0 =
    // silent).
    void cambio(std::int64_t t_us, double hz);

    // Game thread: the machine stopped at machine time `t_us` (a pause): from
    // there the speaker is silent, its note kept.
    void pausa(std::int64_t t_us);
    // ... and it went on after `hueco_us` on the host's clock, machine time
    // still `t_us`: the sound from `t_us` on comes that much later, the note
    // that was sounding taking up with what was left of it.
    void reanudacion(std::int64_t t_us, std::int64_t hueco_us);

    // Audio thread: the next samples of the stream. `ahora_us` is the host's
    // clock as the callback runs (the clock that machine time follows).
    void generar(std::span<std::int16_t> salida, std::int64_t ahora_us);

    // Where the next buffer starts on the sample clock (for tests).
    std::int64_t muestra() const { return muestra_; }

  private:
    struct Evento {
        enum class Tipo : std::uint8_t { tono, pausa, reanudacion };
        std::int64_t t_us;
        double hz;
        bool asentado = false;  // its place on the sample clock is settled
        Tipo tipo = Tipo::tono;
        std::int64_t hueco_us = 0;  // a resumption: how long the pause was
    };
    void poner(const Evento& e);

    double posicion(std::int64_t t_us) const;
    void anclar(std::int64_t t_us, std::int64_t ahora_us);
    void asentar(const Evento& e, std::int64_t ahora_us);
    void sonar(std::span<std::int16_t> tramo);

    const int tasa_;
    const std::int64_t latencia_us_;

    std::mutex mutex_;
    std::deque<Evento> entrantes_;  // filled by the game thread

    // Audio thread only.
    std::deque<Evento> pendientes_;
    std::int64_t muestra_ = 0;  // sample index of the next sample to render
    bool anclado_ = false;
    std::int64_t ancla_us_ = 0;  // machine time ...
    double ancla_muestra_ = 0;   // ... and the sample it maps to
    double hz_ = 0;
    double hz_en_pausa_ = 0;              // the tone a pause silenced
    double fase_ = 0;                     // 0..1 within the period
    std::int64_t silencio_desde_us_ = 0;  // machine time the last tone stopped
    std::int64_t apagado_en_ = -1;        // and its sample
};

}  // namespace plataforma
