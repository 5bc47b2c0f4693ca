// The world table: the recordings that held, each with what its replay found,
// in an SQLite file. A recording is kept whole or not at all (one
// transaction), and the same bytes twice are one entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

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

class Base {
  public:
    explicit Base(const std::filesystem::path& archivo);
    ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    std::optional<Entrada> buscar(const std::string& sha256);
    // Keeps the entry and its recording; `nueva` says whether it was not there
    // already (when it was, the entry that was is returned).
    Entrada guardar(Entrada e, const std::vector<std::uint8_t>& bytes, bool& nueva);
    // Best first.
    std::vector<Entrada> tabla();
    std::optional<std::vector<std::uint8_t>> grabacion(std::int64_t id);

  private:
    void ejecutar(const char* sql);
    std::optional<Entrada> una(const char* donde, const std::string& valor);
    std::vector<Entrada> leer(const std::string& sql, const std::string* valor);
    sqlite3* db_ = nullptr;
    std::mutex m_;
};

}  // namespace salon
