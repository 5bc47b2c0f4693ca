// The window host: the machine's frames in a desktop window, the window's
// keyboard and mouse as the machine's input events, its speaker on the sound
// card, and its sleeps spent waiting on the window's events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "plataforma/maquina/anfitrion.hpp"
#include "plataforma/sdl/audio_sdl.hpp"
#include "plataforma/sdl/entrada_sdl.hpp"
#include "plataforma/sdl/ventana_sdl.hpp"

namespace plataforma::sdl {

// The host's monotonic clock: microseconds since the first call. Any thread.
std::int64_t reloj_us();
// The clock the machine follows: the host's, less the time spent paused (it
// stands still during a pause). Any thread.
std::int64_t reloj_partida_us();

// The player's settings as the window starts with them, and where they last.
struct AjustesVentana {
    Ajustes efectivos;                          // the file's, with the command line over them
    Ajustes archivo;                            // the file's own, written back with the changes
    std::optional<std::filesystem::path> ruta;  // none: nothing is kept
};

class AnfitrionSdl final : public Anfitrion {
  public:
    // SDL's video must be up. On failure `error` says why and the host is not
    // usable (ventana() is null). F12 screenshots go into `carpeta`.
    AnfitrionSdl(std::string& error, std::filesystem::path carpeta, AjustesVentana ajustes);
    ~AnfitrionSdl() override;
    AnfitrionSdl(const AnfitrionSdl&) = delete;
    AnfitrionSdl& operator=(const AnfitrionSdl&) = delete;

    SDL_Window* ventana() const { return ventana_.sdl(); }
    // A replay, which takes no input: the pointer is never kept in the window.
    void sin_sujetar() { sin_sujetar_ = true; }

    std::int64_t ahora_us() override { return reloj_partida_us(); }
    void dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) override;
    void esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) override;
    void presentar(const Cuadro& c) override;
    void altavoz(std::int64_t t_us, double hz) override;
    // The player's screenshots go into the player's folder; the ones a replay
    // takes again where its recording did, into the folder given for them,
    // or nowhere.
    void capturar(bool propia) override {
        if (propia)
            captura(carpeta_);
        else if (!fotos_reproduccion_.empty())
            captura(fotos_reproduccion_);
    }
    void fotos_de_reproduccion(std::filesystem::path carpeta) {
        fotos_reproduccion_ = std::move(carpeta);
    }

  private:
    // Takes the window's pending events (at most every few ms unless `siempre`).
    void bombear(ColaEventos& cola, bool siempre);
    void atender(const SDL_Event& e, ColaEventos& cola);
    // Waits up to `hasta_us` for one event of the window, and takes it: to
    // the microsecond when `exacto`, else up to a millisecond past it, in one
    // wake-up.
    void esperar_evento(ColaEventos& cola, std::int64_t hasta_us, bool exacto);

    // The pause: the machine is held inside the host's call until it ends.
    enum class Pausa { no, tecla, foco };
    void pausar(Pausa por);
    void reanudar(ColaEventos& cola);
    void mientras_pausa(ColaEventos& cola);
    // The volume keys; the label that shows them for a moment.
    // `cambio` is the key's step (none at the start).
    void cambiar_volumen(void (Volumen::*cambio)());
    void poner_rotulos();
    // What the host does on its own time: a label that expires, settings to
    // write. Returns when it next wants to (the host's clock).
    std::int64_t tareas();
    void guardar_ajustes_pendientes();
    // A screenshot; a failure is also shown in the window for a moment.
    void captura(const std::filesystem::path& carpeta);
    // The pointer kept inside the window (SDL's grab, or its relative mode for
    // a relative mouse) while the program uses the mouse, the window has the
    // focus and there is no pause; free otherwise.
    void sujetar();

    std::filesystem::path carpeta_;
    std::filesystem::path
        fotos_reproduccion_;  // empty: a replay's recorded screenshots are not kept
    Ventana ventana_;
    Entrada entrada_{ventana_};
    std::unique_ptr<AudioSdl> audio_;
    std::int64_t ultimo_bombeo_us_ = -1'000'000;
    // Waits at a prompt on the X display's connection itself (the window's):
    // after one that nothing came in, there is nothing for SDL to read either.
    std::int64_t callada_us_ = -1;        // the end of the last such wait, -1 for none
    std::int64_t ultima_mirada_us_ = 0;   // when SDL last looked at the connection ...
    std::int64_t ultima_novedad_us_ = 0;  // ... and when it last did so other than just
                                          // after a wait that nothing came in
    AjustesVentana ajustes_;
    Pausa pausa_ = Pausa::no;
    std::int64_t pausa_en_us_ = 0;        // the machine's time when the pause began
    std::int64_t ultimo_altavoz_us_ = 0;  // the stamp of the last speaker change
    std::int64_t aviso_hasta_us_ = 0;     // the volume's label shows until then
    std::string aviso_;
    bool guardar_ = false;            // a setting changed: write the file ...
    std::int64_t guardar_en_us_ = 0;  // ... from then on
    bool error_guardando_ = false;
    SDL_Point tamano_{};   // the window's size, out of full screen
    bool en_uso_ = false;  // the last frame's: the program uses the mouse
    bool sujeto_ = false;  // the pointer is kept in the window
    bool sin_sujetar_ = false;
};

}  // namespace plataforma::sdl
