// A host on the real monotonic clock that really sleeps, with no window: what
// the machine itself costs a core, apart from any drawing of a window.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "plataforma/maquina.hpp"

namespace rendimiento {

class AnfitrionReal : public plataforma::Anfitrion {
  public:
    std::int64_t ahora_us() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void dormir_hasta(plataforma::ColaEventos&, std::int64_t hasta_us) override {
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::microseconds(hasta_us)));
    }
    // A key arrives `espera_tecla_us` after the wait began; meanwhile the host
    // wakes every 10 ms, as an event loop that keeps a window alive would.
    void esperar_entrada(plataforma::ColaEventos& cola, std::int64_t hasta_us) override {
        if (hasta_us <= ahora_us()) return;
        if (tecla_en_us_ < 0) tecla_en_us_ = ahora_us() + espera_tecla_us;
        while (ahora_us() < std::min(hasta_us, tecla_en_us_))
            dormir_hasta(cola, std::min({hasta_us, tecla_en_us_, ahora_us() + 10'000}));
        if (ahora_us() < tecla_en_us_) return;
        tecla_en_us_ = -1;
        cola.poner(plataforma::Evento::de_tecla({' ', 0x39}, ahora_us()));
    }
    std::int64_t espera_tecla_us = 2'000'000;

  private:
    std::int64_t tecla_en_us_ = -1;
};

// Processor time of the whole process, user and system, in microseconds.
inline std::int64_t cpu_us() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    auto us = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1'000'000 + t.tv_usec; };
    return us(r.ru_utime) + us(r.ru_stime);
}

}  // namespace rendimiento
