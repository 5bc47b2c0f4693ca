#include "plataforma/sdl/audio_sdl.hpp"

#include <algorithm>
#include <chrono>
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
    if (const char* ruta = SDL_getenv("QUIMPO_REGISTRO_SONIDO"); ruta && *ruta)
        registro_ = std::fopen(ruta, "w");
    hilo_ = std::thread([this] {
        gestionar();
        // SDL keeps per-thread data (its error text) for threads it did not
        // make; this one gives it back before it ends.
        SDL_TLSCleanup();
    });
}

AudioSdl::~AudioSdl() {
    {
        std::lock_guard<std::mutex> cerrojo(mutex_);
        fin_ = true;
    }
    aviso_.notify_all();
    hilo_.join();
    if (registro_) std::fclose(registro_);
}

std::unique_lock<std::mutex> AudioSdl::registrando() {
    return registro_ ? std::unique_lock<std::mutex>(mutex_registro_)
                     : std::unique_lock<std::mutex>();
}

bool AudioSdl::activo() {
    std::unique_lock<std::mutex> cerrojo(mutex_);
    aviso_.wait(cerrojo, [&] { return estado_ != Estado::probando; });
    return estado_ == Estado::activo;
}

bool AudioSdl::abierto() {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    return abierto_ || cerrando_;
}

void AudioSdl::cambio(std::int64_t t_us, double hz) {
    bool despertar = false;
    {
        std::lock_guard<std::mutex> cerrojo(mutex_);
        if (estado_ == Estado::inactivo) return;
        sonando_ = hz > 0;
        ultimo_cambio_us_ = t_us;
        // A tone for a closed device (or one being closed): open it. Nothing
        // else needs the thread at once (it looks at the silence when its
        // wait ends).
        if (sonando_ && !abierto_ && !pedido_) despertar = pedido_ = true;
    }
    {
        const auto registro = registrando();
        sintetizador_.cambio(t_us, hz);
        if (registro_) std::fprintf(registro_, "c %lld %.17g\n", static_cast<long long>(t_us), hz);
    }
    if (despertar) aviso_.notify_all();
}

// The device thread: opens the device when a tone wants it, closes it after
// a stretch of silence, and sleeps in between.
void AudioSdl::gestionar() {
    std::unique_lock<std::mutex> cerrojo(mutex_);
    for (;;) {
        if (!abierto_) {
            aviso_.wait(cerrojo, [&] { return fin_ || pedido_; });
            if (fin_) break;
            cerrojo.unlock();
            const bool bien = abrir();
            cerrojo.lock();
            pedido_ = false;
            if (!bien) {
                estado_ = Estado::inactivo;
                aviso_.notify_all();
                break;
            }
            abierto_ = true;
            if (estado_ == Estado::probando) {
                estado_ = Estado::activo;
                ultimo_cambio_us_ = std::max(ultimo_cambio_us_, reloj_());
                aviso_.notify_all();
            }
            continue;
        }
        if (fin_) break;
        const std::int64_t plazo = ultimo_cambio_us_ + silencio_para_cerrar_us;
        const std::int64_t ahora = reloj_();
        if (sonando_ || ahora < plazo) {
            const std::int64_t espera = sonando_ ? silencio_para_cerrar_us : plazo - ahora;
            aviso_.wait_for(cerrojo, std::chrono::microseconds(espera));
            continue;
        }
        // Its callback stops before anything more reaches the synthesizer: a
        // tone from now on waits, whole, for the next open.
        SDL_PauseAudioDevice(dispositivo_, 1);
        abierto_ = false;
        cerrando_ = true;
        cerrojo.unlock();
        cerrar();
        cerrojo.lock();
        cerrando_ = false;
    }
    const bool cerrar_ya = abierto_;
    abierto_ = false;
    cerrojo.unlock();
    if (cerrar_ya) cerrar();
}

bool AudioSdl::abrir() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // The dummy driver plays nothing: better no device at all, and no thread
    // waking up for it.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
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
    if (dispositivo_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (registro_) {
        const auto registro = registrando();
        std::fputs("a\n", registro_);
    }
    SDL_PauseAudioDevice(dispositivo_, 0);
    return true;
}

void AudioSdl::cerrar() {
    SDL_CloseAudioDevice(dispositivo_);
    dispositivo_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (registro_) {
        const auto registro = registrando();
        std::fputs("x\n", registro_);
    }
}

void AudioSdl::pausa(std::int64_t t_us) {
    if (!abierto()) return;
    const auto registro = registrando();
    sintetizador_.pausa(t_us);
    if (registro_) std::fprintf(registro_, "p %lld\n", static_cast<long long>(t_us));
}

void AudioSdl::reanudacion(std::int64_t t_us, std::int64_t hueco_us) {
    if (!abierto()) return;
    const auto registro = registrando();
    sintetizador_.reanudacion(t_us, hueco_us);
    if (registro_)
        std::fprintf(registro_, "r %lld %lld\n", static_cast<long long>(t_us),
                     static_cast<long long>(hueco_us));
}

void SDLCALL AudioSdl::llamada(void* datos, Uint8* flujo, int bytes) {
    auto* yo = static_cast<AudioSdl*>(datos);
    auto* muestras = reinterpret_cast<std::int16_t*>(flujo);
    const std::size_t n = std::size_t(bytes) / sizeof(std::int16_t);
    const auto registro = yo->registrando();
    const std::int64_t ahora = yo->reloj_();
    yo->sintetizador_.generar({muestras, n}, ahora);
    const int v = yo->volumen_.load();
    if (v != 100)
        for (std::size_t i = 0; i < n; ++i) muestras[i] = std::int16_t(muestras[i] * v / 100);
    if (yo->registro_)
        std::fprintf(yo->registro_, "g %lld %zu %d\n", static_cast<long long>(ahora), n, v);
}

}  // namespace plataforma::sdl
