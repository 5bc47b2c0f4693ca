// The browser host: shows the emulated PC's screen on the page's canvas, takes
// the page's keys, pointer and touches, and plays the speaker through Web
// Audio. The program's waits yield to the browser (the module is built with
// Asyncify): a sleep returns to the page's event loop and comes back when its
// time is up or input arrives.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plataforma/anfitrion.hpp"
#include "plataforma/web/audio_web.hpp"

namespace plataforma::web {

// The host's monotonic clock: microseconds since the page opened.
std::int64_t reloj_us();

class AnfitrionWeb final : public Anfitrion {
  public:
    // `vaciar_tabla` does what the page's "empty the table" control asks for;
    // it runs at one of the program's sync points.
    explicit AnfitrionWeb(void (*vaciar_tabla)());

    std::int64_t ahora_us() override { return reloj_us(); }
    void dormir_hasta(Maquina& m, std::int64_t hasta_us) override;
    void sincronizar(Maquina& m) override;
    void esperar_tecla(Maquina& m) override;
    EstadoPuntero puntero(const Maquina& m) override;
    int botones_puntero() const override { return 3; }
    void altavoz(std::int64_t t_us, double hz) override;

  private:
    // What the page draws over the screen's content (its second canvas).
    struct Capas {
        bool cursor = false;  // the text cursor's underline is lit
        int fila = 0, columna = 0;
        bool flecha = false;  // the mouse driver's arrow is shown
        int x = 0, y = 0;
        bool operator==(const Capas&) const = default;
    };

    // Takes the page's queued input.
    void bombear(Maquina& m, bool siempre = false);
    // The pointer on the current mode's pixels.
    void posicion(const Maquina& m, int& x, int& y) const;
    Capas capas_de(const Maquina& m) const;
    // Presents when something changed and a refresh is due. Returns when the
    // next present (or cursor blink) wants the page again, on the host's clock.
    std::int64_t presentar(const Maquina& m);
    void pintar(const Maquina& m);
    // Hands the page the time to sleep, at most `hasta_us` on the host's
    // clock; input wakes it earlier.
    void ceder(std::int64_t hasta_us);

    void (*vaciar_tabla_)();
    AudioWeb audio_;

    std::int64_t intervalo_us_ = 16'667;  // one display refresh
    std::int64_t ultimo_present_us_ = -1'000'000;
    std::int64_t ultima_sincronia_us_ = 0;
    std::int64_t ultimo_bombeo_us_ = -1'000'000;
    // What the canvas holds now: the screen as it was presented and its colours.
    std::vector<std::uint8_t> mostrada_;
    std::vector<std::uint8_t> rgba_;  // the rows handed to the page
    int alto_mostrado_ = 0;
    std::array<std::uint32_t, 16> colores_mostrados_{};
    std::uint64_t version_mostrada_ = 0;
    bool capas_enviadas_ = false;
    Capas capas_mostradas_;

    // The pointer, already on the current mode's pixels.
    bool puntero_visto_ = false;  // it has been over the page at least once
    int x_ = 0, y_ = 0;
    unsigned abajo_ = 0;  // buttons held, bit 0 left
    struct Pulsacion {
        bool pendiente = false;  // pressed, not yet shown long enough to a read
        bool leida = false;
        std::int64_t desde_us = 0;
    };
    std::array<Pulsacion, 3> pulsaciones_{};
};

}  // namespace plataforma::web
