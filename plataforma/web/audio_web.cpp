#include "plataforma/web/audio_web.hpp"

#include <cmath>

extern "C" {
// The sample of the page's audio clock that plays now; below 0 while the page
// has no running audio context.
double web_audio_muestra();
// Suspends the page's audio context (1) or resumes it (0).
void web_audio_parar(int parar);
// Plays `n` samples from sample `muestra` of the audio clock on.
void web_sonido(const std::int16_t* muestras, int n, double muestra);
// The speaker changed at machine time `t_us` (the page may keep a record).
void web_altavoz(double t_us, double hz);
}

namespace plataforma::web {

void AudioWeb::cambio(std::int64_t t_us, double hz) {
    web_altavoz(double(t_us), hz);
    hz_ = hz;
    ultimo_cambio_us_ = t_us;
    if (!activo_) return;
    sintetizador_.cambio(t_us, hz);
    // A tone after a long silence: the context comes back; until its clock
    // runs the tone waits in the synthesizer, which starts it late rather
    // than cut.
    if (hz > 0 && parado_) {
        web_audio_parar(0);
        parado_ = false;
    }
}

void AudioWeb::atender(std::int64_t ahora_us) {
    // After a second of silence the context is suspended: a silent context
    // still runs its audio threads.
    if (activo_ && !parado_ && hz_ <= 0 && ahora_us - ultimo_cambio_us_ >= silencio_para_parar_us) {
        web_audio_parar(1);
        parado_ = true;
    }
    if (parado_) return;
    const double p = web_audio_muestra();
    if (p < 0) return;
    const std::int64_t ahora = std::llround(p);
    if (!activo_) {
        activo_ = true;
        origen_ = ahora;
        if (hz_ > 0) sintetizador_.cambio(ahora_us, hz_);  // a tone that sounds already
    }
    // Blocks whose time went by unrendered (the page was held up) are rendered
    // into nothing, so that every change keeps its place.
    while (origen_ + generadas_ + muestras_por_bloque <= ahora) {
        sintetizador_.generar(bloque_, ahora_us);
        generadas_ += muestras_por_bloque;
    }
    while (origen_ + generadas_ < ahora + adelanto_muestras) {
        // The synthesizer places a change by the host's time at which the
        // block it renders starts to play: that block lies ahead of the audio
        // clock by as much as has been handed over already.
        const double adelanto_us =
            double(origen_ + generadas_ - ahora) * 1e6 / muestras_por_segundo;
        sintetizador_.generar(bloque_, ahora_us + std::int64_t(adelanto_us));
        web_sonido(bloque_.data(), muestras_por_bloque, double(origen_ + generadas_));
        generadas_ += muestras_por_bloque;
    }
}

}  // namespace plataforma::web
