// The machine's tape head: the one seam through which a recording or a replay
// of the run (the tape, which sits above the machine) meets it. The machine
// knows nothing of files or formats; at the few points where something from
// outside enters its run it tells the head, and a replay's head answers with
// what the recorded run took there instead of the host:
//
//   entrada   the input taken at a sync point (Maquina::tomar_eventos)
//   salto     machine time moving on to the host's clock (Reloj::alcanzar)
//   espera    a wait for a key, as one stretch (Maquina::esperar_tecla)
//   altavoz   a change of the speaker's tone (Temporizador)
//   suma      a checksum of the screen, once a second of machine time
//   fin       a replay that has parted from its recording or reached its end
//   acaba     the program ended by itself
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace plataforma {

// One thing the machine took at one of its points, at machine time `t_us`
// (microseconds since the program started). Several points of one kind can
// fall in the same microsecond: `vez` says which of them took it (0 the
// first). The kinds keep the numbers a recording writes them with.
struct Toma {
    enum class Tipo : std::uint8_t {
        tecla = 1,         // a key went down: scan code and the character it types
        puntero = 2,       // the pointer moved, in the current mode's pixels
        boton_abajo = 3,   // a button went down (0 left, 1 right, 2 middle)
        boton_arriba = 4,  // ... and up
        salto = 5,         // machine time jumped forward to the wall clock
        suma = 6,          // checksums of the screen and of the speaker
        captura = 8,       // the window's screenshot key: the screen taken at this point
    };
    Tipo tipo = Tipo::tecla;
    std::int64_t t_us = 0;
    int vez = 0;
    std::uint8_t exploracion = 0;  // tecla
    char32_t caracter = 0;         // tecla: the Unicode character, 0 when none
    int x = 0, y = 0;              // puntero
    int boton = 0;                 // boton_abajo, boton_arriba
    std::int64_t salto_ns = 0;     // salto: how far, > 0
    std::uint32_t pantalla = 0;    // suma
    std::uint32_t sonido = 0;      // suma
    bool operator==(const Toma&) const = default;
};

class Cabezal {
  public:
    virtual ~Cabezal() = default;

    // A replay: the host's input is not the run's, and the host's clock is
    // not asked.
    virtual bool reproduce() const = 0;
    // The machine takes input at machine time `t_ns`: recording, `tomas` (what
    // the host posted, in order, and its screenshot key) are written down;
    // replaying, they are replaced with what the recorded run took here.
    virtual void entrada(std::int64_t t_ns, std::vector<Toma>& tomas) = 0;
    // Machine time `t_ns` would move on to the host's `anfitrion_ns`: returns
    // where it goes.
    virtual std::int64_t salto(std::int64_t t_ns, std::int64_t anfitrion_ns) = 0;
    // A wait for a key starts at `t_ns` (with the screen's checksum), and
    // ends; the end returns where machine time goes on from.
    virtual void espera_empieza(std::int64_t t_ns, std::uint32_t pantalla) = 0;
    virtual std::int64_t espera_acaba(std::int64_t t_ns) = 0;
    virtual bool en_espera() const = 0;
    // The speaker now sounds `hz` (0: silent).
    virtual void altavoz(std::int64_t t_us, double hz) = 0;
    // A checksum of the screen is due at `t_ns`, and here it is.
    virtual bool suma_toca(std::int64_t t_ns) const = 0;
    virtual void suma(std::int64_t t_ns, std::uint32_t pantalla) = 0;
    // At a sync point at `t_ns`: the exit status the run ends with here (a
    // replay that parted from its recording, or reached its end), if any.
    virtual std::optional<int> fin(std::int64_t t_ns) const = 0;
    // The program ended by itself (not from outside) at `t_ns`: a replay's
    // recording must end there too.
    virtual void acaba(std::int64_t t_ns) = 0;
};

}  // namespace plataforma
