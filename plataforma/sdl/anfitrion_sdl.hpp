// The window host: the machine's frames in a desktop window, the window's
// keyboard and mouse as the machine's input events, its speaker on the sound
// card, and its sleeps spent waiting on the window's events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "plataforma/anfitrion.hpp"
#include "plataforma/sdl/audio_sdl.hpp"
#include "plataforma/sdl/entrada_sdl.hpp"
#include "plataforma/sdl/ventana_sdl.hpp"

namespace plataforma::sdl {

// The host's monotonic clock: microseconds since the first call. Any thread.
std::int64_t reloj_us();

class AnfitrionSdl final : public Anfitrion {
  public:
    // SDL's video must be up. On failure `error` says why and the host is not
    // usable (ventana() is null). F12 screenshots go into `carpeta`.
    AnfitrionSdl(std::string& error, std::filesystem::path carpeta);
    ~AnfitrionSdl() override;
    AnfitrionSdl(const AnfitrionSdl&) = delete;
    AnfitrionSdl& operator=(const AnfitrionSdl&) = delete;

    SDL_Window* ventana() const { return ventana_.sdl(); }

    std::int64_t ahora_us() override { return reloj_us(); }
    void dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) override;
    void esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) override;
    void presentar(const Cuadro& c) override;
    void altavoz(std::int64_t t_us, double hz) override;

  private:
    // Takes the window's pending events (at most every few ms unless `siempre`).
    void bombear(ColaEventos& cola, bool siempre);
    void atender(const SDL_Event& e, ColaEventos& cola);
    // Waits up to `hasta_us` for one event of the window, and takes it: to
    // the microsecond when `exacto`, else up to a millisecond past it, in one
    // wake-up.
    void esperar_evento(ColaEventos& cola, std::int64_t hasta_us, bool exacto);

    std::filesystem::path carpeta_;
    Ventana ventana_;
    Entrada entrada_{ventana_};
    std::unique_ptr<AudioSdl> audio_;
    std::int64_t ultimo_bombeo_us_ = -1'000'000;
};

}  // namespace plataforma::sdl
