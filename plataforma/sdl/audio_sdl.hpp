// The speaker's sound device: a 48 kHz mono stream rendered by the
// synthesizer. Without a device (no audio driver, or it fails to open) the
// changes are dropped and the game runs silent, with the same timing.
//
// A device that plays silence still costs its thread a wake-up every buffer
// (SDL keeps feeding a paused device), and SDL's device watch wakes ten times
// a second besides. So the device is open only while the speaker has
// something to say: a thread of its own opens it at start-up (the first open
// is the slow one) and closes it, and SDL's audio with it, after
// `silencio_para_cerrar_us` of silence; the next tone opens it again. An open
// takes a few ms, well within the stream's latency, so the tone still starts
// `latencia_us` after its machine time, as every other tone; a stream starts
// and ends in silence, so there is no click.
//
// With QUIMPO_REGISTRO_SONIDO naming a file, everything the synthesizer gets
// is written there as it gets it, one line each, in the order it sees them:
// "c T HZ" a change, "p T" a pause, "r T GAP" a resumption (machine times and
// the gap in microseconds), "g NOW N VOL" a buffer of N samples asked for at
// host time NOW and played at VOL percent, "a" the device opened (a fresh
// stream), "x" it closed. The tests make the stream again from it, sample for
// sample, and compare it with what the device got.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "plataforma/maquina/sintetizador.hpp"

namespace plataforma::sdl {

class AudioSdl {
  public:
    static constexpr int muestras_por_segundo = 48000;
    static constexpr int muestras_por_bloque = 480;  // 10 ms
    static constexpr std::int64_t latencia_us = 20'000;
    static constexpr std::int64_t silencio_para_cerrar_us = 1'000'000;

    // `reloj` gives the host's clock in microseconds, from any thread.
    explicit AudioSdl(std::int64_t (*reloj)());
    ~AudioSdl();
    AudioSdl(const AudioSdl&) = delete;
    AudioSdl& operator=(const AudioSdl&) = delete;

    // Whether there is a device to play on (waits for the first open).
    bool activo();
    // Whether the device is open now, or still being closed (for tests).
    bool abierto();
    void cambio(std::int64_t t_us, double hz);
    // The machine stopped at `t_us` (a pause), and went on after `hueco_us`.
    void pausa(std::int64_t t_us);
    void reanudacion(std::int64_t t_us, std::int64_t hueco_us);
    // How loud the stream plays, in percent (0 for mute). The game's sound
    // and timing are the same at any volume.
    void volumen(int por_ciento) { volumen_.store(por_ciento); }

  private:
    enum class Estado { probando, activo, inactivo };

    static void SDLCALL llamada(void* datos, Uint8* flujo, int bytes);
    void gestionar();
    bool abrir();
    void cerrar();

    std::int64_t (*reloj_)();
    Sintetizador sintetizador_{muestras_por_segundo, latencia_us};

    std::mutex mutex_;
    std::condition_variable aviso_;
    Estado estado_ = Estado::probando;
    bool abierto_ = false;   // open, its callback running
    bool cerrando_ = false;  // being closed
    bool pedido_ = true;     // a tone wants the device (at start: the first open)
    bool sonando_ = false;   // the speaker's last change was a tone
    std::int64_t ultimo_cambio_us_ = 0;
    bool fin_ = false;
    SDL_AudioDeviceID dispositivo_ = 0;  // the device thread's
    std::thread hilo_;
    std::atomic<int> volumen_{100};

    // QUIMPO_REGISTRO_SONIDO's file, and the lock that keeps its lines in
    // the order the synthesizer takes what they say.
    std::unique_lock<std::mutex> registrando();
    std::FILE* registro_ = nullptr;
    std::mutex mutex_registro_;
};

}  // namespace plataforma::sdl
