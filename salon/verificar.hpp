// The proof of a recording: the project's own game replays it headless in a
// process of its own, under limits, and what the replay printed is read back.
// The server never runs a recording's data itself beyond reading its header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace salon {

struct Limites {
    int segundos = 120;                  // wall time of one replay
    int segundos_cpu = 120;              // RLIMIT_CPU of the replay's process
    std::uint64_t memoria = 1ull << 30;  // RLIMIT_AS of the replay's process, bytes
};

// What the replay found, when the recording held.
struct Veredicto {
    bool aceptada = false;
    std::string motivo;                // why it was refused (one line, Spanish)
    std::vector<int> puntos;           // each match's final score
    std::vector<std::string> nombres;  // the champions the game asked for (UTF-8)
    std::string version;               // the program version of the header
};

// What the recording's header says before any replay: the program version,
// the table it started with and the status it ended with; or, when it cannot
// be replayed at all, why (one line, Spanish).
struct Examen {
    std::string motivo;  // empty when the recording can be replayed
    std::string version;
    std::optional<std::vector<std::uint8_t>> tabla;
    int estado = 0;
};
Examen examinar(std::span<const std::uint8_t> bytes);

// The lines a headless replay prints, read back. `tabla_grabada` is the table
// the recording started with (none when it found none).
struct Salida {
    std::vector<int> puntos;
    std::optional<std::vector<std::uint8_t>> tabla;  // the table the replay left
    std::optional<int> estado;
    bool cortada = false;  // the replay said the recording was cut short
};
Salida leer_salida(const std::string& texto);

// The champions' entries of `final` that `inicial` lacks (records of 22
// bytes: points, then a name of 20 bytes ended by a zero byte), each name as
// UTF-8 from CP437 as the screen shows it; blank entries are none.
std::vector<std::string> nombres_nuevos(const std::optional<std::vector<std::uint8_t>>& inicial,
                                        const std::vector<std::uint8_t>& final);

// Replays `bytes` with the game `juego` in a private temporary folder; with
// `datos`, the game's files there (the read-me, the fonts) are copied into it
// first, for a game that has none beside it.
Veredicto verificar(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& juego,
                    const Limites& l, const std::filesystem::path& datos = {});

}  // namespace salon
