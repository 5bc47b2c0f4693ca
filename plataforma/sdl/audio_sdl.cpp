#include "plataforma/sdl/audio_sdl.hpp"

#include <cstring>

#if QUIMPO_ALSA
#include <alsa/asoundlib.h>
#endif

namespace plataforma::sdl {

namespace {

#if QUIMPO_ALSA
// ALSA writes its own complaints to the terminal when it finds no sound card;
// a machine without one just plays the game silent.
void alsa_callada(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

AudioSdl::AudioSdl(std::int64_t (*reloj)()) : reloj_(reloj) {
#if QUIMPO_ALSA
    snd_lib_error_set_handler(&alsa_callada);
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    subsistema_ = true;
    // The dummy driver plays nothing: better no device at all, and no thread
    // waking up for it.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) return;
    SDL_AudioSpec quiero{};
    quiero.freq = muestras_por_segundo;
    quiero.format = AUDIO_S16SYS;
    quiero.channels = 1;
    quiero.samples = muestras_por_bloque;
    quiero.callback = &AudioSdl::llamada;
    quiero.userdata = this;
    SDL_AudioSpec tengo{};
    // No changes allowed: SDL converts to whatever the device wants.
    dispositivo_ = SDL_OpenAudioDevice(nullptr, 0, &quiero, &tengo, 0);
    if (dispositivo_ != 0) SDL_PauseAudioDevice(dispositivo_, 0);
}

AudioSdl::~AudioSdl() {
    if (dispositivo_ != 0) SDL_CloseAudioDevice(dispositivo_);
    if (subsistema_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSdl::cambio(std::int64_t t_us, double hz) {
    if (dispositivo_ != 0) sintetizador_.cambio(t_us, hz);
}

void AudioSdl::pausa(std::int64_t t_us) {
    if (dispositivo_ != 0) sintetizador_.pausa(t_us);
}

void AudioSdl::reanudacion(std::int64_t t_us, std::int64_t hueco_us) {
    if (dispositivo_ != 0) sintetizador_.reanudacion(t_us, hueco_us);
}

void SDLCALL AudioSdl::llamada(void* datos, Uint8* flujo, int bytes) {
    auto* yo = static_cast<AudioSdl*>(datos);
    auto* muestras = reinterpret_cast<std::int16_t*>(flujo);
    const std::size_t n = std::size_t(bytes) / sizeof(std::int16_t);
    yo->sintetizador_.generar({muestras, n}, yo->reloj_());
    if (const int v = yo->volumen_.load(); v != 100)
        for (std::size_t i = 0; i < n; ++i) muestras[i] = std::int16_t(muestras[i] * v / 100);
}

}  // namespace plataforma::sdl
