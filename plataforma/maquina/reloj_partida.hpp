// The machine's clock while a host pauses it: the host's clock less the time
// spent paused, so that the machine's time stands still through a pause and
// goes on from there after it. Pauses begin and end on the machine's thread;
// any thread (a host's audio) may read the clock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace plataforma {

class RelojPartida {
  public:
    // `anfitrion` is the host's monotonic clock in microseconds.
    constexpr explicit RelojPartida(std::int64_t (*anfitrion)()) : anfitrion_(anfitrion) {}

    std::int64_t ahora() const {
        const std::int64_t desde = desde_.load();
        return (desde >= 0 ? desde : anfitrion_()) - pausado_.load();
    }
    bool en_pausa() const { return desde_.load() >= 0; }

    // Stops the machine's time. `ultimo_sonido_us` is the stamp of the last
    // change of the speaker, which may be a little ahead of the clock; the
    // result is the machine's time of the pause for the sound (the later of
    // the two). Nothing happens within a pause (0 then).
    std::int64_t pausar(std::int64_t ultimo_sonido_us) {
        if (en_pausa()) return 0;
        en_us_ = std::max(ahora(), ultimo_sonido_us);
        desde_.store(anfitrion_());
        return en_us_;
    }
    // Lets it go on; returns how long the pause was on the host's clock (0
    // when there was none).
    std::int64_t reanudar() {
        const std::int64_t desde = desde_.load();
        if (desde < 0) return 0;
        const std::int64_t hueco = anfitrion_() - desde;
        pausado_.fetch_add(hueco);
        desde_.store(-1);
        return hueco;
    }
    // The machine's time of the pause that goes on, or of the last one.
    std::int64_t pausa_en_us() const { return en_us_; }

  private:
    std::int64_t (*anfitrion_)();
    std::atomic<std::int64_t> pausado_{0};  // the time spent in pauses over
    std::atomic<std::int64_t> desde_{-1};   // when the pause that goes on began, -1 for none
    std::int64_t en_us_ = 0;
};

}  // namespace plataforma
