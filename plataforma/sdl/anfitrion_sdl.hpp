// The window host: shows the emulated PC's screen in a desktop window, hands
// the keyboard and the mouse to the machine, and plays its speaker.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plataforma/anfitrion.hpp"
#include "plataforma/sdl/audio_sdl.hpp"

namespace plataforma::sdl {

// The host's monotonic clock: microseconds since the first call. Any thread.
std::int64_t reloj_us();

// Where a 4:3 picture lies, centred with black bars, in an area of w x h.
SDL_Rect rectangulo_imagen(int w, int h);

class AnfitrionSdl final : public Anfitrion {
  public:
    // SDL's video must be up. On failure `error` says why and the host is not
    // usable (ventana() is null).
    explicit AnfitrionSdl(std::string& error);
    ~AnfitrionSdl() override;
    AnfitrionSdl(const AnfitrionSdl&) = delete;
    AnfitrionSdl& operator=(const AnfitrionSdl&) = delete;

    SDL_Window* ventana() const { return ventana_; }

    std::int64_t ahora_us() override { return reloj_us(); }
    void dormir_hasta(Maquina& m, std::int64_t hasta_us) override;
    void sincronizar(Maquina& m) override;
    void esperar_tecla(Maquina& m) override;
    EstadoPuntero puntero(const Maquina& m) override;
    int botones_puntero() const override { return 3; }
    void altavoz(std::int64_t t_us, double hz) override;

  private:
    // What the window shows over the screen's content.
    struct Capas {
        bool cursor = false;  // the text cursor's underline is lit
        int fila = 0, columna = 0;
        bool flecha = false;  // the mouse driver's arrow is shown
        int x = 0, y = 0;
        bool operator==(const Capas&) const = default;
    };
    // A rectangle of the emulated screen's pixels (x0, y0 inclusive; x1, y1
    // exclusive).
    struct Zona {
        int x0, y0, x1, y1;
    };

    void bombear(Maquina& m, bool siempre = false);
    void atender(Maquina& m, const SDL_Event& e);
    void tecla_pulsada(Maquina& m, const SDL_KeyboardEvent& k);
    void texto_escrito(Maquina& m, const char* utf8);
    void captura(const Maquina& m);
    void tomar_captura(const Maquina& m);
    void pantalla_completa();
    void terminar_si_toca(Maquina& m);

    Capas capas_de(const Maquina& m) const;
    // Presents when something changed and a refresh is due. Returns when the
    // next present (or cursor blink) wants the window again, on the host's clock.
    std::int64_t presentar(const Maquina& m);
    bool cambio_pendiente(const Maquina& m, const Capas& c) const;
    void pintar(const Maquina& m, const Capas& c);
    void pintar_zona(const Maquina& m, const Capas& c, const Zona& z);
    // Where the picture is painted: the window's own surface when it has 32
    // bits a pixel, else a 32-bit copy of it that is blitted over.
    SDL_Surface* lienzo();
    void cursor_del_sistema(const Maquina& m);

    // The pointer in window coordinates, held at the edge where it left.
    void posicion_en_ventana(int& x, int& y) const;
    void posicion_en_modo(int alto, int& x, int& y) const;

    SDL_Window* ventana_ = nullptr;
    SDL_Surface* sombra_ = nullptr;  // the 32-bit copy, for windows of another depth
    std::unique_ptr<AudioSdl> audio_;

    std::int64_t intervalo_us_ = 16'667;  // one display refresh
    std::int64_t ultimo_present_us_ = -1'000'000;
    std::int64_t ultima_sincronia_us_ = 0;  // the program's last sync point
    bool captura_pendiente_ = false;        // F12 pressed: a screenshot at the next sync point
    // What the window holds now: the screen as it was presented, in its
    // colours, and the layers drawn over it.
    std::vector<std::uint8_t> mostrada_;
    int alto_mostrado_ = 0;
    std::array<std::uint32_t, 16> colores_mostrados_{};
    std::uint64_t version_mostrada_ = 0;
    Capas capas_mostradas_;
    bool repintar_ = true;   // the whole window must be painted again
    bool reenviar_ = false;  // the window lost its pixels: send them again
    // Where the picture lies in the window's surface, and which of its pixels
    // each screen column and row covers.
    SDL_Rect imagen_{};
    std::vector<int> columnas_, filas_;  // ancho + 1 and alto + 1 edges
    bool cerrar_ = false;
    std::int64_t ultimo_bombeo_us_ = -1'000'000;
    int cursor_sistema_ = -1;  // SDL_ShowCursor state set last

    // The pointer.
    bool puntero_visto_ = false;     // it has been over the window at least once
    bool fuera_ = false;             // it left the window ...
    int fuera_x_ = 0, fuera_y_ = 0;  // ... here (window coordinates)
    struct Pulsacion {
        bool pendiente = false;  // pressed, not yet shown long enough to a read
        bool leida = false;
        std::int64_t desde_us = 0;
    };
    std::array<Pulsacion, 3> pulsaciones_{};  // left, right, middle
};

}  // namespace plataforma::sdl
