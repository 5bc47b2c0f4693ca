/*
 * Keeps two clocks in step from base_, the real time at construction: ahora_us scales real time to
 * the replay's, and al_real turns a replay time back. With ritmo_ 0 the clock stands still until
 * dormir_hasta moves it.
 */
#include "plataforma/cinta/ritmo.hpp"

#include <algorithm>
#include <climits>

namespace plataforma {

AnfitrionAlRitmo::AnfitrionAlRitmo(Anfitrion& real, int ritmo)
    : real_(real), ritmo_(ritmo), base_(real.ahora_us()) {}

std::int64_t AnfitrionAlRitmo::al_real(std::int64_t t_us) const {
    if (ritmo_ == 0) return real_.ahora_us();
    // At 200 percent, 1000 us after base_ here are 500 us of real time.
    return base_ + (t_us - base_) * 100 / ritmo_;
}

std::int64_t AnfitrionAlRitmo::ahora_us() {
    if (ritmo_ == 0) return base_ + virtual_;
    return base_ + (real_.ahora_us() - base_) * ritmo_ / 100;
}

void AnfitrionAlRitmo::dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) {
    if (ritmo_ == 0) {
        // No sleeping; the window is still looked after.
        virtual_ = std::max(virtual_, hasta_us - base_);
        real_.esperar_entrada(cola, 0);
        return;
    }
    real_.dormir_hasta(cola, al_real(hasta_us));
}

void AnfitrionAlRitmo::esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) {
    // INT64_MAX goes through unscaled because al_real's multiplication would overflow on it.
    if (ritmo_ == 0)
        real_.esperar_entrada(cola, 0);
    else if (hasta_us == 0 || hasta_us == INT64_MAX)
        real_.esperar_entrada(cola, hasta_us);
    else
        real_.esperar_entrada(cola, al_real(hasta_us));
}

}  // namespace plataforma
