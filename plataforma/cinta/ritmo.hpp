// A replay's speed: the host's clock as the replayed machine sees it, run
// faster or slower. What the replay shows and sounds comes from the
// recording, whatever its pace.
#pragma once

#include <cstdint>

#include "plataforma/maquina/anfitrion.hpp"

namespace plataforma {

// A host whose clock runs at `ritmo` percent of another's (0: as fast as
// the machine can). A replay's speed: what it shows comes from the recording.
class AnfitrionAlRitmo final : public Anfitrion {
  public:
    AnfitrionAlRitmo(Anfitrion& real, int ritmo);
    std::int64_t ahora_us() override;
    void dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) override;
    void esperar_entrada(ColaEventos& cola, std::int64_t hasta_us) override;
    void presentar(const Cuadro& c) override { real_.presentar(c); }
    void capturar(bool propia) override { real_.capturar(propia); }
    void altavoz(std::int64_t t_us, double hz) override { real_.altavoz(al_real(t_us), hz); }

  private:
    std::int64_t al_real(std::int64_t t_us) const;

    Anfitrion& real_;
    int ritmo_;
    std::int64_t base_;         // the real clock when it started
    std::int64_t virtual_ = 0;  // with ritmo 0: time gone by, as slept
};

}  // namespace plataforma
