// The speaker's sound device: a 48 kHz mono stream rendered by the
// synthesizer. Without a device (no audio driver, or it fails to open) the
// changes are dropped and the game runs silent, with the same timing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "plataforma/sintetizador.hpp"

namespace plataforma::sdl {

class AudioSdl {
  public:
    static constexpr int muestras_por_segundo = 48000;
    static constexpr int muestras_por_bloque = 480;  // 10 ms
    static constexpr std::int64_t latencia_us = 20'000;

    // `reloj` gives the host's clock in microseconds, from any thread.
    explicit AudioSdl(std::int64_t (*reloj)());
    ~AudioSdl();
    AudioSdl(const AudioSdl&) = delete;
    AudioSdl& operator=(const AudioSdl&) = delete;

    bool activo() const { return dispositivo_ != 0; }
    void cambio(std::int64_t t_us, double hz);

  private:
    static void SDLCALL llamada(void* datos, Uint8* flujo, int bytes);

    std::int64_t (*reloj_)();
    Sintetizador sintetizador_{muestras_por_segundo, latencia_us};
    bool subsistema_ = false;
    SDL_AudioDeviceID dispositivo_ = 0;
};

}  // namespace plataforma::sdl
