// The player's volume of the speaker's sound, as every host's keys step it:
// F7 down and F8 up by `paso`, F9 mutes and back; a volume key unmutes. What
// a host shows for a moment after a change is `rotulo()`.
#pragma once

#include <string>

namespace plataforma {

struct Volumen {
    static constexpr int paso = 10;
    int por_ciento = 100;  // 0 to 100
    bool silencio = false;

    void bajar() { poner(por_ciento - paso); }
    void subir() { poner(por_ciento + paso); }
    void silenciar() { silencio = !silencio; }
    // Straight to a level (a host's own control), unmuted.
    void poner(int nuevo);
    // What the samples are scaled by, in percent.
    int efectivo() const { return silencio ? 0 : por_ciento; }
    std::string rotulo() const;
    bool operator==(const Volumen&) const = default;
};

}  // namespace plataforma
