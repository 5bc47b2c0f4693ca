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

void AudioWeb::pausa(std::int64_t t_us) {
    bloques_en_pausa_ = 0;
    if (activo_) sintetizador_.pausa(t_us);
}

void AudioWeb::reanudacion(std::int64_t t_us, std::int64_t hueco_us) {
    bloques_en_pausa_ = -1;
    if (!activo_) return;
    sintetizador_.reanudacion(t_us, hueco_us);
    if (parado_ && hz_ > 0) {  // a note to take up
        web_audio_parar(0);
        parado_ = false;
    }
}

void AudioWeb::atender(std::int64_t ahora_us) {
    if (activo_ && !parado_ && bloques_en_pausa_ >= bloques_antes_de_parar) {
        web_audio_parar(1);
        parado_ = true;
    }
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
    // The page was held up past the blocks it had handed over, and the audio
    // clock ran dry (the output was silent meanwhile): the stream goes on from
    // the clock. As after a sound card's late callback, what had not sounded
    // yet sounds whole, late by the hold-up, a tone that was sounding keeping
    // its length; the synthesizer takes up the delay at the next long silence.
    // (A block ahead of the clock: one handed over for a time that has just
    // gone by would play late, over the next.)
    if (origen_ + generadas_ < ahora) origen_ = ahora + muestras_por_bloque - generadas_;
    while (origen_ + generadas_ < ahora + adelanto_muestras) {
        // The synthesizer places a change by the host's time at which the
        // block it renders starts to play: that block lies ahead of the audio
        // clock by as much as has been handed over already.
        const double adelanto_us =
            double(origen_ + generadas_ - ahora) * 1e6 / muestras_por_segundo;
        sintetizador_.generar(bloque_, ahora_us + std::int64_t(adelanto_us));
        web_sonido(bloque_.data(), muestras_por_bloque, double(origen_ + generadas_));
        generadas_ += muestras_por_bloque;
        if (bloques_en_pausa_ >= 0) ++bloques_en_pausa_;
    }
}

}  // namespace plataforma::web
