// A run's recording or replay, set up around the machine by whichever host
// starts it: every run records itself (into the game folder's ultima.qgr
// unless told another file); a replay reads its recording before anything
// opens, runs on a private copy of the recorded table of champions, and says
// at the end whether it matched.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/maquina/anfitrion.hpp"
#include "plataforma/cinta/cinta.hpp"
#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

// The recording of the last run, in the game folder.
inline constexpr const char* archivo_ultima = "ultima.qgr";

// Text that a program keeps on its screen at a place, followed by a number
// (a match's score as it plays): the row and column from 1, as the graphics
// library's text position takes them.
struct Rotulo {
    int fila = 0, columna = 0;
    std::string texto;  // empty: there is no such number
};

// The game a run's session is about, as whoever starts the run names it: the
// program, the file of its folder a recording keeps as the run found it (the
// table of champions), the data files it reads (patterns, as "*.fon"), and
// where its screen shows a match's score.
struct Juego {
    int (*programa)() = nullptr;
    std::string tabla;
    std::vector<std::string> datos;
    Rotulo puntos;
};

class Sesion {
  public:
    // A run that records itself into `archivo` (the game folder's ultima.qgr
    // when empty). When the file cannot be written the run goes on without
    // (one line on stderr says so).
    static std::unique_ptr<Sesion> grabar(const Opciones& maquina, std::filesystem::path archivo,
                                          std::string_view version, const Juego& juego);
    // A replay of `archivo`, with the game's data files (the read-me, the
    // fonts) from the first of `datos` that holds them. Nothing when the file
    // is no good recording (`error` says why, one line).
    static std::unique_ptr<Sesion> reproducir(const std::filesystem::path& archivo,
                                              const std::vector<std::filesystem::path>& datos,
                                              const Juego& juego, std::string& error);
    ~Sesion();
    Sesion(const Sesion&) = delete;
    Sesion& operator=(const Sesion&) = delete;

    bool reproduce() const { return cinta_.reproduce(); }
    Cinta& cinta() { return cinta_; }
    // The machine's options for the run: a replay's are the recorded ones
    // (its speed, its mouse) on a private folder.
    Opciones opciones(Opciones base) const;

    // The run ended with `estado` (the machine as it ended). Recording: the
    // end is written. Replaying: a difference from the recording gets its
    // line on `errores` and status 3. Returns the exit status.
    int acabar(const Maquina& m, int estado, std::FILE* errores);
    // A replay's table of champions as it is now (nothing when there is none).
    std::optional<std::vector<std::uint8_t>> tabla() const;

  private:
    Sesion(Cinta c, const Juego& j) : cinta_(std::move(c)), tabla_(j.tabla) {}

    Cinta cinta_;
    std::string tabla_;              // the game's file the recording keeps
    std::filesystem::path privada_;  // a replay's own game folder, removed at the end
    // A replay's data files that no folder held (when its run then parts from
    // the recording, that is why), and where they were looked for.
    std::vector<std::string> faltan_;
    std::vector<std::filesystem::path> buscadas_;
};

// Why `--grabar archivo` is refused, or nothing when it may be written: the
// game's own files (the table of champions in any case of its letters, the
// read-me, the fonts, the settings file `ajustes`) and anything that is there
// and is not a regular file (a link, a pipe, a folder, a device) are never a
// recording's place.
std::optional<std::string> grabacion_refusada(const std::filesystem::path& archivo,
                                              const std::optional<std::filesystem::path>& ajustes,
                                              const Juego& juego);

// Where a replay of `archivo` finds the game's data files: the folder of the
// recording (where it was made), the folder of the running program, and the
// installed data folder.
std::vector<std::filesystem::path> carpetas_de_datos(const std::filesystem::path& archivo);

// A headless replay's close request: SIGINT or SIGTERM arrived while
// reproducir_sin_ventana ran.
bool cierre_por_senal();

// A host for a replay with no window: a virtual clock that runs as fast as
// the machine can, no input, nothing shown or played.
class AnfitrionMudo final : public Anfitrion {
  public:
    std::int64_t ahora_us() override { return t_us_; }
    void dormir_hasta(ColaEventos& cola, std::int64_t hasta_us) override {
        if (hasta_us > t_us_) t_us_ = hasta_us;
        if (cierre_por_senal()) cola.pedir_cierre();
    }
    void esperar_entrada(ColaEventos& cola, std::int64_t) override {
        if (cierre_por_senal()) cola.pedir_cierre();
    }

  private:
    std::int64_t t_us_ = 0;
};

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

// Runs a replay to its end as fast as it goes, with no window: prints each
// match's final score, the table of champions it left (in hex) and the exit
// status on `salida`, one line each, a difference or a bad file on `errores`.
// SIGINT and SIGTERM end it as a close request. Returns the exit status (2 for
// a bad file, 3 for a difference, else the recorded run's).
int reproducir_sin_ventana(const std::filesystem::path& archivo,
                           const std::vector<std::filesystem::path>& datos, const Juego& juego,
                           std::FILE* salida, std::FILE* errores);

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
