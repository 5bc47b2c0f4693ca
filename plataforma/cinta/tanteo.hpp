// Each match's final score, read off the machine's screen as a run goes, for
// what a replay reports.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plataforma/cinta/inicio.hpp"
#include "plataforma/maquina/cabezal.hpp"
#include "plataforma/maquina/video.hpp"

namespace plataforma {

// The final score of each match of a run, read off the machine's screen: a
// head that passes everything on to the tape's, and at every sync point looks
// at the place where the game shows the score. A match has ended when its
// score is gone from there (the screen cleared after it); one still shown
// when the run ends was cut short, and has no final score.
class Tanteo final : public Cabezal {
  public:
    Tanteo(Cabezal& cinta, const Video& video, Rotulo puntos)
        : cinta_(cinta), video_(video), puntos_(std::move(puntos)) {}

    // The final scores, in the order the matches ended, as the screen is now.
    std::vector<int> partidas() const;

    bool reproduce() const override { return cinta_.reproduce(); }
    void entrada(std::int64_t t_ns, std::vector<Toma>& tomas) override {
        mirar();
        cinta_.entrada(t_ns, tomas);
    }
    std::int64_t salto(std::int64_t t_ns, std::int64_t anfitrion_ns) override {
        return cinta_.salto(t_ns, anfitrion_ns);
    }
    void espera_empieza(std::int64_t t_ns, std::uint32_t pantalla) override {
        cinta_.espera_empieza(t_ns, pantalla);
    }
    std::int64_t espera_acaba(std::int64_t t_ns) override { return cinta_.espera_acaba(t_ns); }
    bool en_espera() const override { return cinta_.en_espera(); }
    void altavoz(std::int64_t t_us, double hz) override { cinta_.altavoz(t_us, hz); }
    bool suma_toca(std::int64_t t_ns) const override { return cinta_.suma_toca(t_ns); }
    void suma(std::int64_t t_ns, std::uint32_t pantalla) override { cinta_.suma(t_ns, pantalla); }
    std::optional<int> fin(std::int64_t t_ns) const override { return cinta_.fin(t_ns); }
    void acaba(std::int64_t t_ns) override { cinta_.acaba(t_ns); }

  private:
    // The score the screen shows now, if it shows one.
    std::optional<int> leer() const;
    void mirar();

    Cabezal& cinta_;
    const Video& video_;
    Rotulo puntos_;
    std::uint64_t version_ = 0;        // the screen last looked at
    std::vector<std::uint8_t> visto_;  // ... and the pixels of the place on it
    int alto_ = 0;
    std::optional<int> en_juego_;  // the score of the match on the screen
    std::vector<int> acabadas_;
};

}  // namespace plataforma
