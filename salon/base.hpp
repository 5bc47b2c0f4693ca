// The world table: the recordings that held, each with what its replay found. A recording is kept
// whole or not at all (one transaction), and the same bytes twice are one entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace salon {

struct Entrada {
    std::int64_t id = 0;
    std::string sha256;  // of the recording's bytes, hexadecimal
    std::vector<int> puntos;
    int mejor = 0;  // the best of puntos
    std::vector<std::string> nombres;
    std::string fecha;    // when the server received it (UTC, ISO 8601)
    std::string version;  // the program version the recording names
};

// A fault of the database: the server answers 503.
struct FalloBase : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table's store: an SQLite file, or a PostgreSQL server that any number
// of server processes share.
class Base {
  public:
    virtual ~Base() = default;
    virtual std::optional<Entrada> buscar(const std::string& sha256) = 0;
    // Keeps the entry and its recording; `nueva` says whether it was not there
    // already (when it was, the entry that was is returned).
    virtual Entrada guardar(Entrada e, const std::vector<std::uint8_t>& bytes, bool& nueva) = 0;
    // Best first.
    virtual std::vector<Entrada> tabla() = 0;
    virtual std::optional<std::vector<std::uint8_t>> grabacion(std::int64_t id) = 0;
};

// `donde`: postgresql://... (or postgres://...) for a server, else the path
// of an SQLite file.
std::unique_ptr<Base> abrir_base(const std::string& donde);
std::unique_ptr<Base> abrir_postgres(const std::string& conexion);

// The columns of an entry as both stores keep them.
std::string texto_puntos(const std::vector<int>& puntos);
std::vector<int> puntos_de(const std::string& texto);
std::string texto_nombres(const std::vector<std::string>& nombres);
std::vector<std::string> nombres_de(const std::string& texto);

}  // namespace salon
