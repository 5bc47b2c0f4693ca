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
#include "plataforma/cinta/inicio.hpp"
#include "plataforma/cinta/ritmo.hpp"
#include "plataforma/cinta/tanteo.hpp"
#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

// The recording of the last run, in the game folder.
inline constexpr const char* archivo_ultima = "ultima.qgr";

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

// Runs a replay to its end as fast as it goes, with no window: prints each
// match's final score, the table of champions it left (in hex) and the exit
// status on `salida`, one line each, a difference or a bad file on `errores`.
// SIGINT and SIGTERM end it as a close request. Returns the exit status (2 for
// a bad file, 3 for a difference, else the recorded run's).
int reproducir_sin_ventana(const std::filesystem::path& archivo,
                           const std::vector<std::filesystem::path>& datos, const Juego& juego,
                           std::FILE* salida, std::FILE* errores);

}  // namespace plataforma
