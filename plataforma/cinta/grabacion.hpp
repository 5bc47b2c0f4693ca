// Recordings of a run (.qgr files): what a run found when it started and
// everything the machine took from outside while it ran (input events and
// jumps of machine time to the wall clock), with checksums of the screen and
// of the speaker along the way, so that a replay can run the same program on
// the same input and check itself. The layout is described in doc/grabacion.md.
//
// The writer hands out whole chunks, each with its length and a CRC: a file
// cut cleanly after any chunk is a valid recording (an interrupted one). The
// reader checks every length and value and refuses anything else with one
// reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/maquina/cabezal.hpp"
#include "plataforma/maquina/suma.hpp"

namespace plataforma {

namespace grabacion {

inline constexpr std::uint16_t version_formato = 1;
// Limits the reader holds every field to.
inline constexpr std::size_t trozo_max = 1u << 20;        // bytes of one chunk's payload
inline constexpr std::size_t tabla_max = 1u << 16;        // bytes of the champions table
inline constexpr std::size_t version_programa_max = 64;   // bytes of the program's version
inline constexpr int velocidad_max = 10000;               // percent
inline constexpr int ancho_max = 640, alto_max = 480;     // pointer positions
inline constexpr std::int64_t tiempo_max_us = 1ll << 50;  // machine time (about 35 years)
inline constexpr std::int64_t salto_max_ns = 1ll << 62;

// What the run found when it started.
struct Cabecera {
    std::string version_programa;  // printable ASCII
    int velocidad = 100;           // the speed setting, percent (0 = no limit)
    bool raton = true;             // a mouse driver was installed
    // The driver's rules of this version (flag bit 1: a press that comes with
    // a move waits for a position read; the reset centres the pointer); a
    // recording made before has the driver as it was.
    bool raton_nuevo = true;
    int botones = 3;  // buttons of the host's pointing device (0 to 3)
    // The file of champions as the run found it; none when there was none.
    std::optional<std::vector<std::uint8_t>> tabla;
    bool operator==(const Cabecera&) const = default;
};

// The records of a recording are what the machine took at its points.
using Registro = Toma;
using Tipo = Toma::Tipo;

inline constexpr std::uint64_t grabacion_max = 1ull << 30;  // bytes of a whole recording

// A recording as read: its records are held as the file has them (a short
// pointer move in two bytes), each data chunk's bytes one after another, and
// decoded a chunk at a time as a replay reaches them.
struct Grabacion {
    Cabecera cabecera;
    // The records of every data chunk, and where each chunk starts in them
    // with the time and pointer position the records before it left.
    struct Inicio {
        std::uint64_t desde = 0;
        std::int64_t t_us = 0;
        int x = 0, y = 0;
    };
    std::vector<std::uint8_t> datos;
    std::vector<Inicio> inicios;
    std::uint64_t cuantos = 0;  // records in all
    // The end, when the run got to it: its exit status and machine time. An
    // interrupted recording (cut after a whole chunk, or inside its last one)
    // has none.
    std::optional<int> estado;
    std::int64_t fin_us = 0;

    // The records of data chunk `i` (0 to inicios.size() - 1), appended.
    void trozo(std::size_t i, std::vector<Registro>& salida) const;
    // Every record, decoded.
    std::vector<Registro> registros() const;
};

// Reads a whole recording: its start first, then one chunk at a time. On any
// fault returns nothing and `error` says what (one line, no newline). A file
// cut inside its last chunk is an interrupted recording that ends with the
// whole chunk before; a recording longer than grabacion_max is refused.
std::optional<Grabacion> leer(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<Grabacion> leer(const std::filesystem::path& archivo, std::string& error);

// Writes a recording as it goes. Every whole chunk goes to `salida` at once;
// records are held until vaciar() (or until a chunk is full).
class Escritor {
  public:
    // Takes the bytes of one or more whole chunks; false when they could not
    // be written (the writer then stops writing).
    using Salida = std::function<bool(std::span<const std::uint8_t>)>;

    // Writes the file's start and the header at once.
    Escritor(const Cabecera& cabecera, Salida salida);
    // A file, flushed at every chunk: written beside under a hidden name and
    // put in place (replacing whatever had the name, never writing through a
    // link) once its header is written. `error` says why when it could not be
    // made. The first write that fails gets one line on `avisos`.
    static std::optional<Escritor> a_archivo(const std::filesystem::path& archivo,
                                             const Cabecera& cabecera, std::string& error,
                                             std::FILE* avisos = stderr);

    // Adds a record. Times never go back (a record earlier than the last one
    // is taken at the last one's time).
    void poner(const Registro& r);
    // Ends the chunk of records held and writes it.
    void vaciar();
    // Writes the held records and the end. Nothing more is written after it.
    void terminar(int estado, std::int64_t fin_us);

    bool bien() const { return bien_; }
    std::uint64_t escritos() const { return escritos_; }  // bytes handed to the output

  private:
    void trozo(std::uint8_t tipo, const std::vector<std::uint8_t>& carga);

    Salida salida_;
    std::vector<std::uint8_t> datos_;  // the records of the chunk being filled
    std::int64_t ultimo_us_ = 0;
    int x_ = 0, y_ = 0;  // the pointer's last position written
    bool bien_ = true;
    bool terminado_ = false;
    std::uint64_t escritos_ = 0;
};

}  // namespace grabacion
}  // namespace plataforma
