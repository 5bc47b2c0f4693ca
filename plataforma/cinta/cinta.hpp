// The machine's tape: records a run as it goes, or plays a recorded run back
// into the machine in place of the host's input and clock.
//
// The machine calls it at the few points where something from outside enters
// its run: where it takes input (entrada), where its time jumps to the host's
// clock (salto), where it waits for a key (espera) and where a checksum is due
// (suma). Recording, the tape writes what came in; replaying, it hands back
// what the recording says came in at that point, ignores the host, and checks
// the checksums. Points are told apart by their machine time and, when several
// fall in one microsecond, by their order in it.
//
// A wait for a key is one stretch: the input taken during it keeps its times,
// and the time the machine resumes at is one jump at its end (so a wait of
// minutes costs a few bytes however often the host woke meanwhile).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/cinta/grabacion.hpp"

namespace plataforma {

// The exit status of a replay that parted from its recording.
inline constexpr int estado_desacuerdo = 3;

// Where a replay first parted from its recording.
struct Desacuerdo {
    enum class Clase : std::uint8_t {
        pantalla,  // the screen differs
        sonido,    // the speaker did something else
        curso,     // the run took another path (input or a checksum not where recorded)
        sigue,     // the program ended, and its recording goes on
    };
    std::int64_t t_us;
    Clase clase;
    // "en el tiempo de máquina 12.345678 s la pantalla difiere de la grabación"
    // (at machine time 12.345678 s the screen differs from the recording).
    std::string texto() const;
};

class Cinta final : public Cabezal {
  public:
    // A recording, into `escritor`.
    explicit Cinta(grabacion::Escritor escritor);
    // A replay of `g`.
    explicit Cinta(grabacion::Grabacion g);

    bool reproduce() const override { return reproduce_; }
    const grabacion::Cabecera* cabecera() const { return reproduce_ ? &g_.cabecera : nullptr; }

    // The machine takes input at machine time `t_ns`: recording, `eventos` (what
    // the host posted, in order, and its screenshot key) are written down;
    // replaying, they are replaced with what the recorded run took at this
    // point.
    void entrada(std::int64_t t_ns, std::vector<grabacion::Registro>& eventos) override;
    // Machine time `t_ns` would move on to the host's `anfitrion_ns`: returns
    // where it goes. Recording: to the host's time when that is later (written
    // down as a jump). Replaying: where the recorded run went; the host is not
    // asked.
    std::int64_t salto(std::int64_t t_ns, std::int64_t anfitrion_ns) override;

    // A wait for a key starts at `t_ns` (a checksum of `pantalla` is taken)
    // and ends at `t_ns` (after the machine's last jump of it).
    void espera_empieza(std::int64_t t_ns, std::uint32_t pantalla) override;
    // Returns where machine time goes on from.
    std::int64_t espera_acaba(std::int64_t t_ns) override;
    bool en_espera() const override { return espera_; }

    // The speaker changed (part of the next checksum).
    void altavoz(std::int64_t t_us, double hz) override;
    // A second of machine time has passed since the last checksum.
    bool suma_toca(std::int64_t t_ns) const override {
        return t_ns - ultima_suma_ns_ >= 1'000'000'000;
    }
    void suma(std::int64_t t_ns, std::uint32_t pantalla) override;

    // Replaying: the first difference found, if any (the replay should end).
    const std::optional<Desacuerdo>& desacuerdo() const { return desacuerdo_; }
    // Replaying: the recording has nothing more and its run ended by `t_ns`,
    // or at the wait the machine is in (a run closed at a prompt), or it was
    // interrupted and ends here: the replay ends with estado_final().
    bool acabada(std::int64_t t_ns) const;
    // The recorded run's exit status; 0 for an interrupted recording.
    int estado_final() const { return g_.estado.value_or(0); }
    bool interrumpida() const { return reproduce_ && !g_.estado; }
    // The status a replay ends with at `t_ns`: estado_desacuerdo once it has
    // parted from its recording, estado_final() once it is over.
    std::optional<int> fin(std::int64_t t_ns) const override;
    // Replaying: the program ended by itself at `t_ns`. Every record of a run
    // was taken before its program ended, and its end is where it ended: a
    // record not yet played, or an end stamped later, is no run's.
    void acaba(std::int64_t t_ns) override;

    // Recording: writes what is held; the end.
    void vaciar();
    void terminar(int estado, std::int64_t t_ns);
    // Recording: false once the file could not be written.
    bool bien() const { return !escritor_ || escritor_->bien(); }
    std::uint64_t escritos() const { return escritor_ ? escritor_->escritos() : 0; }

  private:
    enum Punto { p_entrada, p_salto, p_suma, puntos };
    // The order of this point among the points of its kind in its microsecond.
    int vez(Punto p, std::int64_t t_us);
    void anotar(grabacion::Registro r);
    // The next record to play; the recording's chunks are decoded one at a
    // time as the replay reaches them.
    const grabacion::Registro* siguiente() const {
        while (i_ >= trozo_.size()) {
            if (siguiente_trozo_ >= g_.inicios.size()) return nullptr;
            trozo_.clear();
            i_ = 0;
            g_.trozo(siguiente_trozo_++, trozo_);
        }
        return &trozo_[i_];
    }
    void discrepa(std::int64_t t_us, Desacuerdo::Clase c);
    std::uint32_t cerrar_sonido();

    bool reproduce_;
    std::optional<grabacion::Escritor> escritor_;
    grabacion::Grabacion g_;
    mutable std::vector<grabacion::Registro> trozo_;  // the records of the chunk being played
    mutable std::size_t i_ = 0;                       // the next record of it to play
    mutable std::size_t siguiente_trozo_ = 0;         // the chunk after it

    std::int64_t vez_us_[puntos] = {-1, -1, -1};
    int vez_[puntos] = {};
    bool espera_ = false;
    std::int64_t espera_desde_ns_ = 0;
    int vez_espera_ = 0, vez_salto_espera_ = 0;  // the wait's input point and its end's jump
    std::int64_t ultima_suma_ns_ = 0;
    std::uint32_t sonido_ = 0;  // the speaker's changes since the last checksum
    std::optional<Desacuerdo> desacuerdo_;
    bool fin_en_espera_ = false;  // a wait got nothing, and nothing more is recorded
};

}  // namespace plataforma
