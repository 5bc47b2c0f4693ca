#include "plataforma/sdl/anfitrion_sdl.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "plataforma/sdl/senales.hpp"

namespace plataforma::sdl {

namespace {

// How often the sync points take the window's events.
constexpr std::int64_t bombeo_us = 2'000;
// Sleeps shorter than this do not wait on the window's events.
constexpr std::int64_t sueno_corto_us = 20'000;

}  // namespace

std::int64_t reloj_us() {
    static const Uint64 inicio = SDL_GetPerformanceCounter();
    static const Uint64 frecuencia = SDL_GetPerformanceFrequency();
    const Uint64 d = SDL_GetPerformanceCounter() - inicio;
    return std::int64_t(d / frecuencia * 1'000'000 + d % frecuencia * 1'000'000 / frecuencia);
}

AnfitrionSdl::AnfitrionSdl(std::string& error, std::filesystem::path carpeta)
    : carpeta_(std::move(carpeta)), ventana_((reloj_us(), error)) {
    if (!ventana_.sdl()) return;
    SDL_StartTextInput();
    audio_ = std::make_unique<AudioSdl>(&reloj_us);
}

AnfitrionSdl::~AnfitrionSdl() {
    audio_.reset();
}

void AnfitrionSdl::atender(const SDL_Event& e, ColaEventos& cola) {
    switch (entrada_.traducir(e, cola, reloj_us())) {
        case Orden::nada:
            break;
        case Orden::cerrar:
            cola.pedir_cierre();
            break;
        case Orden::captura:
            ventana_.captura(carpeta_);
            break;
        case Orden::pantalla_completa:
            ventana_.pantalla_completa();
            break;
        case Orden::repintar:
            ventana_.repintar();
            break;
        case Orden::reenviar:
            ventana_.reenviar();
            break;
    }
}

void AnfitrionSdl::bombear(ColaEventos& cola, bool siempre) {
    // Asking the display server costs a system call: the machine's sync
    // points come thousands of times a second in a busy wait, and a few
    // milliseconds are nothing to a player's input.
    const std::int64_t ahora = reloj_us();
    if (siempre || ahora - ultimo_bombeo_us_ >= bombeo_us) {
        ultimo_bombeo_us_ = ahora;
        SDL_Event e;
        while (SDL_PollEvent(&e)) atender(e, cola);
        entrada_.recolocar(cola, ahora);
        ventana_.cursor_del_sistema(entrada_.sobre_la_imagen());
    }
    if (senal_recibida()) cola.pedir_cierre();
}

void AnfitrionSdl::esperar_evento(ColaEventos& cola, std::int64_t hasta_us, bool exacto) {
    const std::int64_t falta = hasta_us - reloj_us();
    if (!exacto && falta > 0) {
        // Waiting for input, a frame (the cursor's blink) may come up to a
        // millisecond late: one wake-up, not two.
        SDL_Event e;
        const int ms = int(std::min<std::int64_t>((falta + 999) / 1000, 1000));
        if (SDL_WaitEventTimeout(&e, ms)) atender(e, cola);
    } else if (falta >= 2000) {
        // Whole milliseconds with the window's events, the rest below.
        SDL_Event e;
        const int ms = int(std::min<std::int64_t>(falta / 1000 - 1, 1000));
        if (SDL_WaitEventTimeout(&e, ms)) atender(e, cola);
    } else if (falta > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(falta));
    }
}

void AnfitrionSdl::dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) {
    // A short sleep (the machine a pass ahead of the clock, or a frame due)
    // is one precise sleep, the window's events taken after it: they wait in
    // the display's connection meanwhile, and the machine takes them at its
    // next sync point anyway. A long one waits on the window's events, so
    // that a close is answered at once.
    if (hasta_us - reloj_us() < sueno_corto_us) {
        bombear(cola, false);
        const std::int64_t falta = hasta_us - reloj_us();
        if (falta > 0 && !cola.cierre_pedido()) {
            std::this_thread::sleep_for(std::chrono::microseconds(falta));
            bombear(cola, false);
        }
        return;
    }
    for (;;) {
        bombear(cola, false);
        if (reloj_us() >= hasta_us || cola.cierre_pedido()) return;
        esperar_evento(cola, hasta_us, true);
    }
}

void AnfitrionSdl::esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) {
    if (hasta_us <= reloj_us()) {
        bombear(cola, false);
        return;
    }
    for (;;) {
        bombear(cola, true);
        if (!cola.vacia() || cola.cierre_pedido() || reloj_us() >= hasta_us) return;
        esperar_evento(cola, hasta_us, false);
    }
}

void AnfitrionSdl::presentar(const Cuadro& c) {
    ventana_.presentar(c);
    ventana_.cursor_del_sistema(entrada_.sobre_la_imagen());
}

void AnfitrionSdl::altavoz(std::int64_t t_us, double hz) {
    if (audio_) audio_->cambio(t_us, hz);
}

}  // namespace plataforma::sdl
