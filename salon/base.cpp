/*
 * Stores game recordings with their scores and champions' names, in SQLite or, when the address
 * says so, through the PostgreSQL opener. A recording is identified by its sha256, so saving the
 * same one twice keeps the first row and hands it back. Scores and names are lists in memory but
 * single text columns in the table, converted on the way in and out. Each statement lives in an
 * Orden, which turns SQLite errors into FalloBase exceptions and finalizes itself.
 */
#include "salon/base.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <sstream>

namespace salon {

namespace {

// Empty pieces are dropped, so "10,,20" gives two pieces and an empty text gives an empty list,
// not one blank element.
std::vector<std::string> partir(const std::string& s, char sep) {
    std::vector<std::string> v;
    std::string x;
    std::istringstream in(s);
    while (std::getline(in, x, sep))
        if (!x.empty()) v.push_back(x);
    return v;
}

class BaseSqlite final : public Base {
  public:
    explicit BaseSqlite(const std::filesystem::path& archivo);
    ~BaseSqlite() override;
    BaseSqlite(const BaseSqlite&) = delete;
    BaseSqlite& operator=(const BaseSqlite&) = delete;
    std::optional<Entrada> buscar(const std::string& sha256) override;
    Entrada guardar(Entrada e, const std::vector<std::uint8_t>& bytes, bool& nueva) override;
    std::vector<Entrada> tabla() override;
    std::optional<std::vector<std::uint8_t>> grabacion(std::int64_t id) override;

  private:
    void ejecutar(const char* sql);
    std::vector<Entrada> leer(const std::string& sql, const std::string* valor);
    sqlite3* db_ = nullptr;
    // Guards the single connection. The public methods take it; leer and ejecutar do not, because
    // they run with it already held and it is not recursive.
    std::mutex m_;
};

// A prepared statement, finalized at the end of its scope.
class Orden {
  public:
    Orden(sqlite3* db, const std::string& sql) : db_(db) {
        // On failure SQLite leaves s_ null, so throwing here, where the destructor will not run,
        // leaks no statement.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
            throw FalloBase(sqlite3_errmsg(db));
    }
    ~Orden() { sqlite3_finalize(s_); }
    Orden(const Orden&) = delete;
    Orden& operator=(const Orden&) = delete;
    Orden& texto(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be passed, as guardar
        // does with the joined names.
        sqlite3_bind_text(s_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Orden& entero(int i, std::int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Orden& blob(int i, const std::vector<std::uint8_t>& v) {
        sqlite3_bind_blob(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row.
    bool paso() {
        const int r = sqlite3_step(s_);
        if (r == SQLITE_ROW) return true;
        if (r == SQLITE_DONE) return false;
        throw FalloBase(sqlite3_errmsg(db_));
    }
    std::string col_texto(int i) {
        const auto* p = sqlite3_column_text(s_, i);
        // The length is asked for after the text, since the conversion to text can change it. A
        // NULL column reads as an empty string.
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s_, i)) : "";
    }
    std::int64_t col_entero(int i) { return sqlite3_column_int64(s_, i); }
    std::vector<std::uint8_t> col_blob(int i) {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, i));
        return std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(s_, i));
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

// The inverse of puntos_de: 120, 340, 90 becomes "120,340,90", and no scores become an empty text.
std::string texto_puntos(const std::vector<int>& puntos) {
    std::string s;
    for (int p : puntos) s += (s.empty() ? "" : ",") + std::to_string(p);
    return s;
}

std::vector<int> puntos_de(const std::string& texto) {
    std::vector<int> v;
    // std::stoi throws on a piece that does not start with a number, so the column must hold only
    // what texto_puntos wrote.
    for (const auto& p : partir(texto, ',')) v.push_back(std::stoi(p));
    return v;
}

// The line break is the separator, so a name that contains one would come back as two.
std::string texto_nombres(const std::vector<std::string>& nombres) {
    std::string s;
    for (const auto& x : nombres) s += (s.empty() ? "" : "\n") + x;
    return s;
}

std::vector<std::string> nombres_de(const std::string& texto) {
    return partir(texto, '\n');
}

std::unique_ptr<Base> abrir_base(const std::string& donde) {
    if (donde.starts_with("postgresql://") || donde.starts_with("postgres://"))
        return abrir_postgres(donde);
    // Anything without a PostgreSQL prefix is taken as the path of a SQLite file.
    return std::make_unique<BaseSqlite>(donde);
}

namespace {

// leer picks columns by position, so this order and its indexes 0 to 6 must change together. The
// recording's bytes are left out, to keep listings light. The final blank lets a WHERE or ORDER BY
// be appended.
constexpr const char* columnas =
    "SELECT id, sha256, puntos, mejor, campeones, fecha, version FROM grabaciones ";

}  // namespace

BaseSqlite::BaseSqlite(const std::filesystem::path& archivo) {
    if (sqlite3_open(archivo.c_str(), &db_) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // it is null only when memory ran out. The message is copied before the close frees it.
        std::string e = db_ ? sqlite3_errmsg(db_) : "sin memoria";
        sqlite3_close(db_);
        db_ = nullptr;
        throw FalloBase(e);
    }
    // Another connection's lock is waited for up to 5 seconds before a statement fails. Set first,
    // so that the set-up statements below wait too.
    sqlite3_busy_timeout(db_, 5000);
    ejecutar("PRAGMA journal_mode=WAL");
    ejecutar(
        "CREATE TABLE IF NOT EXISTS grabaciones ("
        " id INTEGER PRIMARY KEY,"
        " sha256 TEXT NOT NULL UNIQUE,"
        " puntos TEXT NOT NULL,"  // each match's score, comma-separated
        " mejor INTEGER NOT NULL,"
        " campeones TEXT NOT NULL,"  // the new champions' names, one a line
        " fecha TEXT NOT NULL,"
        " version TEXT NOT NULL,"
        " datos BLOB NOT NULL)");
    // Matches the ORDER BY of tabla, so the ranking can be read in index order without sorting.
    ejecutar("CREATE INDEX IF NOT EXISTS grabaciones_mejor ON grabaciones (mejor DESC, id)");
}

BaseSqlite::~BaseSqlite() {
    sqlite3_close(db_);
}

void BaseSqlite::ejecutar(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string e = error ? error : "error de la base";
        sqlite3_free(error);
        throw FalloBase(e);
    }
}

// Runs a query built on `columnas`; `valor`, when not null, is bound to ?1.
std::vector<Entrada> BaseSqlite::leer(const std::string& sql, const std::string* valor) {
    Orden o(db_, sql);
    if (valor) o.texto(1, *valor);
    std::vector<Entrada> v;
    while (o.paso()) {
        Entrada e;
        e.id = o.col_entero(0);
        e.sha256 = o.col_texto(1);
        e.puntos = puntos_de(o.col_texto(2));
        e.mejor = int(o.col_entero(3));
        e.nombres = nombres_de(o.col_texto(4));
        e.fecha = o.col_texto(5);
        e.version = o.col_texto(6);
        v.push_back(std::move(e));
    }
    return v;
}

std::optional<Entrada> BaseSqlite::buscar(const std::string& sha256) {
    std::lock_guard l(m_);
    auto v = leer(std::string(columnas) + "WHERE sha256 = ?1", &sha256);
    if (v.empty()) return std::nullopt;
    return v.front();
}

Entrada BaseSqlite::guardar(Entrada e, const std::vector<std::uint8_t>& bytes, bool& nueva) {
    std::lock_guard l(m_);
    const std::string puntos = texto_puntos(e.puntos);
    // The caller's `mejor` is replaced: scores 120, 340, 90 give 340, and no scores give 0.
    e.mejor = e.puntos.empty() ? 0 : *std::max_element(e.puntos.begin(), e.puntos.end());
    // Takes the write lock at once, so no other connection can change the table between the insert
    // and the reading back.
    ejecutar("BEGIN IMMEDIATE");
    try {
        Orden o(db_,
                "INSERT INTO grabaciones (sha256, puntos, mejor, campeones, fecha, version, datos)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (sha256) DO NOTHING");
        o.texto(1, e.sha256).texto(2, puntos).entero(3, e.mejor).texto(4, texto_nombres(e.nombres));
        o.texto(5, e.fecha).texto(6, e.version).blob(7, bytes);
        o.paso();
        // A known sha256 makes the insert do nothing, so the count is 0 and `nueva` is false. The
        // row read next is then the earlier one, with its own id and date, not the data passed in.
        nueva = sqlite3_changes(db_) == 1;
        auto v = leer(std::string(columnas) + "WHERE sha256 = ?1", &e.sha256);
        ejecutar("COMMIT");
        if (v.empty()) throw FalloBase("la entrada guardada no está");
        return v.front();
    } catch (...) {
        // Called directly, not through ejecutar, so that a failing rollback cannot replace the
        // exception being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<Entrada> BaseSqlite::tabla() {
    std::lock_guard l(m_);
    // Equal best scores are ranked by id, the lower one first.
    return leer(std::string(columnas) + "ORDER BY mejor DESC, id", nullptr);
}

std::optional<std::vector<std::uint8_t>> BaseSqlite::grabacion(std::int64_t id) {
    std::lock_guard l(m_);
    Orden o(db_, "SELECT datos FROM grabaciones WHERE id = ?1");
    o.entero(1, id);
    if (!o.paso()) return std::nullopt;
    return o.col_blob(0);
}

}  // namespace salon
