#include "plataforma/sdl/anfitrion_sdl.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "plataforma/maquina/reloj_partida.hpp"
#include "plataforma/sdl/senales.hpp"

namespace plataforma::sdl {

namespace {

// How often the sync points take the window's events.
constexpr std::int64_t bombeo_us = 2'000;
// Sleeps shorter than this do not wait on the window's events.
constexpr std::int64_t sueno_corto_us = 20'000;
// How long the volume's label shows, and how soon after a change the settings
// are written (a resize by dragging changes the size many times).
constexpr std::int64_t aviso_us = 1'500'000;
constexpr std::int64_t guardar_tras_us = 500'000;
constexpr std::int64_t sin_plazo = INT64_MAX;
// After a wait that nothing came in, SDL's look at the display's connection
// is left out for the sync points of the millisecond that follows: unless
// SDL took something new from it in the last moments (it finishes a change
// of focus 200 ms after the server's message), or has not looked for a long
// time (it keeps the screensaver off from its look).
constexpr std::int64_t callada_us = 1'000;
constexpr std::int64_t tras_mensaje_us = 300'000;
constexpr std::int64_t mirada_max_us = 10'000'000;

// The machine's clock leaves the pauses out. The audio thread reads it too.
RelojPartida reloj_partida{&reloj_us};

}  // namespace

std::int64_t reloj_us() {
    static const Uint64 inicio = SDL_GetPerformanceCounter();
    static const Uint64 frecuencia = SDL_GetPerformanceFrequency();
    const Uint64 d = SDL_GetPerformanceCounter() - inicio;
    return std::int64_t(d / frecuencia * 1'000'000 + d % frecuencia * 1'000'000 / frecuencia);
}

std::int64_t reloj_partida_us() {
    return reloj_partida.ahora();
}

AnfitrionSdl::AnfitrionSdl(std::string& error, std::filesystem::path carpeta,
                           AjustesVentana ajustes)
    : carpeta_(std::move(carpeta)),
      ventana_((reloj_us(), error), ajustes.efectivos),
      ajustes_(std::move(ajustes)) {
    if (!ventana_.sdl()) return;
    SDL_GetWindowSize(ventana_.sdl(), &tamano_.x, &tamano_.y);
    SDL_StartTextInput();
    entrada_.con_raton_relativo(ajustes_.efectivos.raton_relativo);
    audio_ = std::make_unique<AudioSdl>(&reloj_partida_us);
    cambiar_volumen(nullptr);
}

AnfitrionSdl::~AnfitrionSdl() {
    guardar_ajustes_pendientes();
    audio_.reset();
}

// ---- the player's settings ------------------------------------------------------

void AnfitrionSdl::guardar_ajustes_pendientes() {
    if (!guardar_ || !ajustes_.ruta) return;
    guardar_ = false;
    std::string error;
    if (!guardar_ajustes(*ajustes_.ruta, ajustes_.archivo, error) && !error_guardando_) {
        std::fprintf(stderr, "quimpo: no se pueden guardar los ajustes en %s: %s\n",
                     ajustes_.ruta->c_str(), error.c_str());
        error_guardando_ = true;  // said once
    }
}

std::int64_t AnfitrionSdl::tareas() {
    const std::int64_t ahora = reloj_us();
    std::int64_t proxima = sin_plazo;
    if (!aviso_.empty()) {
        if (ahora >= aviso_hasta_us_) {
            aviso_.clear();
            poner_rotulos();
        } else {
            proxima = aviso_hasta_us_;
        }
    }
    if (guardar_) {
        if (ahora >= guardar_en_us_)
            guardar_ajustes_pendientes();
        else
            proxima = std::min(proxima, guardar_en_us_);
    }
    return proxima;
}

void AnfitrionSdl::sujetar() {
    const Uint32 banderas = SDL_GetWindowFlags(ventana_.sdl());
    const bool quiero = en_uso_ && !sin_sujetar_ && pausa_ == Pausa::no &&
                        (banderas & SDL_WINDOW_INPUT_FOCUS) && !(banderas & SDL_WINDOW_MINIMIZED);
    if (quiero == sujeto_) return;
    sujeto_ = quiero;
    if (ajustes_.efectivos.raton_relativo) {
        SDL_SetRelativeMouseMode(quiero ? SDL_TRUE : SDL_FALSE);
        entrada_.relativo(quiero && SDL_GetRelativeMouseMode());
    } else {
        SDL_SetWindowGrab(ventana_.sdl(), quiero ? SDL_TRUE : SDL_FALSE);
    }
}

void AnfitrionSdl::poner_rotulos() {
    ventana_.rotulos(pausa_ != Pausa::no ? "PAUSA" : "", aviso_);
}

void AnfitrionSdl::captura(const std::filesystem::path& carpeta) {
    if (ventana_.captura(carpeta)) return;
    aviso_ = "CAPTURA NO GUARDADA";
    aviso_hasta_us_ = reloj_us() + aviso_us;
    poner_rotulos();
}

void AnfitrionSdl::cambiar_volumen(void (Volumen::*cambio)()) {
    Ajustes& a = ajustes_.efectivos;
    const Volumen antes{std::clamp(a.volumen, 0, 100), a.silencio};
    Volumen v = antes;
    if (cambio) (v.*cambio)();
    a.volumen = v.por_ciento;
    a.silencio = v.silencio;
    if (audio_) audio_->volumen(v.efectivo());
    if (!cambio) return;  // the start
    aviso_ = v.rotulo();
    aviso_hasta_us_ = reloj_us() + aviso_us;
    poner_rotulos();
    if (v != antes) {
        ajustes_.archivo.volumen = a.volumen;
        ajustes_.archivo.silencio = a.silencio;
        guardar_ = true;
        guardar_en_us_ = reloj_us() + guardar_tras_us;
    }
}

// ---- the pause ----------------------------------------------------------------------

void AnfitrionSdl::pausar(Pausa por) {
    if (pausa_ != Pausa::no) return;
    pausa_ = por;
    // The machine's time stands still from here; its last sound may be
    // stamped a little ahead of the clock.
    pausa_en_us_ = reloj_partida.pausar(ultimo_altavoz_us_);
    if (audio_) audio_->pausa(pausa_en_us_);
    poner_rotulos();
    sujetar();  // free in the pause
}

void AnfitrionSdl::reanudar(ColaEventos& cola) {
    if (pausa_ == Pausa::no) return;
    const std::int64_t hueco = reloj_partida.reanudar();
    pausa_ = Pausa::no;
    if (audio_) audio_->reanudacion(pausa_en_us_, hueco);
    entrada_.tras_pausa(cola, reloj_partida_us());
    poner_rotulos();
}

void AnfitrionSdl::mientras_pausa(ColaEventos& cola) {
    while (pausa_ != Pausa::no && !cola.cierre_pedido()) {
        const std::int64_t proxima = tareas();
        const std::int64_t falta_ms =
            proxima == sin_plazo ? 100
                                 : std::clamp<std::int64_t>((proxima - reloj_us()) / 1000, 1, 100);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(falta_ms))) atender(e, cola);
        if (senal_recibida()) cola.pedir_cierre();
    }
}

// ---- events --------------------------------------------------------------------------

void AnfitrionSdl::atender(const SDL_Event& e, ColaEventos& cola) {
    // Paused, the machine takes no input: keys go nowhere (the window's own
    // still work), the pointer is read again when the pause ends.
    ColaEventos ninguna;
    const bool en_pausa = pausa_ != Pausa::no;
    if (en_pausa && (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN ||
                     e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL))
        return;
    const bool teclas = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    switch (entrada_.traducir(e, en_pausa && teclas ? ninguna : cola, reloj_partida_us())) {
        case Orden::nada:
            break;
        case Orden::cerrar:
            cola.pedir_cierre();
            break;
        case Orden::captura:
            // Taken by the machine at its next sync point (capturar). Paused,
            // the machine stands still at one: the screen is the frame shown.
            if (en_pausa)
                captura(carpeta_);
            else
                cola.anotar_captura();
            break;
        case Orden::pantalla_completa:
            ventana_.pantalla_completa();
            ajustes_.efectivos.pantalla_completa = ajustes_.archivo.pantalla_completa =
                ventana_.completa();
            guardar_ = true;
            guardar_en_us_ = reloj_us();
            break;
        case Orden::repintar: {
            ventana_.repintar();
            SDL_Point t{};
            SDL_GetWindowSize(ventana_.sdl(), &t.x, &t.y);
            const Uint32 banderas = SDL_GetWindowFlags(ventana_.sdl());
            // The size the player gave the window, not full screen's nor a
            // maximised one.
            if (!(banderas & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) &&
                (t.x != tamano_.x || t.y != tamano_.y)) {
                tamano_ = t;
                ajustes_.archivo.ancho_ventana = t.x;
                ajustes_.archivo.alto_ventana = t.y;
                guardar_ = true;
                guardar_en_us_ = reloj_us() + guardar_tras_us;
            }
            break;
        }
        case Orden::reenviar:
            ventana_.reenviar();
            break;
        case Orden::pausa:
            if (en_pausa)
                reanudar(cola);
            else
                pausar(Pausa::tecla);
            break;
        case Orden::foco_perdido:
            if (ajustes_.efectivos.pausa_sin_foco) pausar(Pausa::foco);
            break;
        case Orden::foco_ganado:
            ventana_.reenviar();
            if (pausa_ == Pausa::foco) reanudar(cola);
            break;
        case Orden::bajar_volumen:
            cambiar_volumen(&Volumen::bajar);
            break;
        case Orden::subir_volumen:
            cambiar_volumen(&Volumen::subir);
            break;
        case Orden::silenciar:
            cambiar_volumen(&Volumen::silenciar);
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
        // One look at the display's connection, then what it brought (each
        // SDL_PollEvent would look again).
        const bool tras_callada = callada_us_ >= 0 && ahora - callada_us_ < callada_us;
        if (!tras_callada || ahora - ultima_novedad_us_ < tras_mensaje_us ||
            ahora - ultima_mirada_us_ >= mirada_max_us) {
            // On X, a connection with nothing on it (nor in Xlib's queue)
            // has nothing for SDL: the pump is left out (but for one now
            // and then, for whatever SDL does besides).
            const auto& x11 = ventana_.conexion();
            if (!x11 || x11->hay_algo() || ahora - ultima_mirada_us_ >= mirada_max_us) {
                SDL_PumpEvents();
                ultima_mirada_us_ = ahora;
            }
            if (!tras_callada) ultima_novedad_us_ = ahora;
        }
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            atender(e, cola);
        mientras_pausa(cola);
        sujetar();
        entrada_.recolocar(cola, reloj_partida_us());
        ventana_.cursor_del_sistema(entrada_.sobre_la_imagen());
        tareas();
    }
    if (senal_recibida()) cola.pedir_cierre();
}

void AnfitrionSdl::esperar_evento(ColaEventos& cola, std::int64_t hasta_us, bool exacto) {
    // The host's own next task counts too (it is on the host's clock, which
    // runs as the machine's outside a pause).
    const std::int64_t tarea = tareas();
    if (tarea != sin_plazo) hasta_us = std::min(hasta_us, tarea - reloj_us() + reloj_partida_us());
    const std::int64_t falta = hasta_us - reloj_partida_us();
    callada_us_ = -1;
    if (!exacto && falta > 0) {
        // Waiting for input, a frame (the cursor's blink) may come up to a
        // millisecond late: one wake-up, not two.
        SDL_Event e;
        const int ms = int(std::min<std::int64_t>((falta + 999) / 1000, 1000));
        const auto& x11 = ventana_.conexion();
        if (x11 && SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
            // SDL's queue is empty: what comes next comes on the connection.
            if (!x11->esperar(ms)) callada_us_ = reloj_us();
            return;  // the caller's look takes what came
        }
        if (SDL_WaitEventTimeout(&e, ms)) atender(e, cola);
        mientras_pausa(cola);
    } else if (falta >= 2000) {
        // Whole milliseconds with the window's events, the rest below.
        SDL_Event e;
        const int ms = int(std::min<std::int64_t>(falta / 1000 - 1, 1000));
        if (SDL_WaitEventTimeout(&e, ms)) atender(e, cola);
        mientras_pausa(cola);
    } else if (falta > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(falta));
    }
}

void AnfitrionSdl::dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) {
    callada_us_ = -1;
    // A short sleep (to the next frame's work, or a frame due) is one
    // precise sleep, the window's events taken after it: they wait in
    // the display's connection meanwhile, and the machine takes them at its
    // next sync point anyway. A long one waits on the window's events, so
    // that a close is answered at once.
    if (hasta_us - reloj_partida_us() < sueno_corto_us) {
        bombear(cola, false);
        const std::int64_t falta = hasta_us - reloj_partida_us();
        if (falta > 0 && !cola.cierre_pedido()) {
            std::this_thread::sleep_for(std::chrono::microseconds(falta));
            bombear(cola, false);
        }
        return;
    }
    for (;;) {
        bombear(cola, false);
        if (reloj_partida_us() >= hasta_us || cola.cierre_pedido()) return;
        esperar_evento(cola, hasta_us, true);
    }
}

void AnfitrionSdl::esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) {
    if (hasta_us <= reloj_partida_us()) {
        bombear(cola, false);
        return;
    }
    for (;;) {
        bombear(cola, callada_us_ < 0);
        if (!cola.vacia() || cola.cierre_pedido() || cola.captura_pedida() ||
            reloj_partida_us() >= hasta_us)
            return;
        esperar_evento(cola, hasta_us, false);
    }
}

void AnfitrionSdl::presentar(const Cuadro& c) {
    ventana_.presentar(c);
    en_uso_ = c.puntero.en_uso;
    sujetar();
    ventana_.cursor_del_sistema(entrada_.sobre_la_imagen());
}

void AnfitrionSdl::altavoz(std::int64_t t_us, double hz) {
    ultimo_altavoz_us_ = t_us;
    if (audio_) audio_->cambio(t_us, hz);
}

}  // namespace plataforma::sdl
