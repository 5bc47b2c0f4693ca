#include "salon/base.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <sstream>

namespace salon {

namespace {

std::string unir(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : "\n") + x;
    return s;
}

std::vector<std::string> partir(const std::string& s, char sep) {
    std::vector<std::string> v;
    std::string x;
    std::istringstream in(s);
    while (std::getline(in, x, sep))
        if (!x.empty()) v.push_back(x);
    return v;
}

// A prepared statement, finalized at the end of its scope.
class Orden {
  public:
    Orden(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
            throw FalloBase(sqlite3_errmsg(db));
    }
    ~Orden() { sqlite3_finalize(s_); }
    Orden(const Orden&) = delete;
    Orden& operator=(const Orden&) = delete;
    Orden& texto(int i, const std::string& v) {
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

constexpr const char* columnas =
    "SELECT id, sha256, puntos, mejor, campeones, fecha, version FROM grabaciones ";

}  // namespace

Base::Base(const std::filesystem::path& archivo) {
    if (sqlite3_open(archivo.c_str(), &db_) != SQLITE_OK) {
        std::string e = db_ ? sqlite3_errmsg(db_) : "sin memoria";
        sqlite3_close(db_);
        db_ = nullptr;
        throw FalloBase(e);
    }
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
    ejecutar("CREATE INDEX IF NOT EXISTS grabaciones_mejor ON grabaciones (mejor DESC, id)");
}

Base::~Base() {
    sqlite3_close(db_);
}

void Base::ejecutar(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string e = error ? error : "error de la base";
        sqlite3_free(error);
        throw FalloBase(e);
    }
}

std::vector<Entrada> Base::leer(const std::string& sql, const std::string* valor) {
    Orden o(db_, sql);
    if (valor) o.texto(1, *valor);
    std::vector<Entrada> v;
    while (o.paso()) {
        Entrada e;
        e.id = o.col_entero(0);
        e.sha256 = o.col_texto(1);
        for (const auto& p : partir(o.col_texto(2), ',')) e.puntos.push_back(std::stoi(p));
        e.mejor = int(o.col_entero(3));
        e.nombres = partir(o.col_texto(4), '\n');
        e.fecha = o.col_texto(5);
        e.version = o.col_texto(6);
        v.push_back(std::move(e));
    }
    return v;
}

std::optional<Entrada> Base::buscar(const std::string& sha256) {
    std::lock_guard l(m_);
    auto v = leer(std::string(columnas) + "WHERE sha256 = ?1", &sha256);
    if (v.empty()) return std::nullopt;
    return v.front();
}

Entrada Base::guardar(Entrada e, const std::vector<std::uint8_t>& bytes, bool& nueva) {
    std::lock_guard l(m_);
    std::string puntos;
    e.mejor = 0;
    for (int p : e.puntos) {
        puntos += (puntos.empty() ? "" : ",") + std::to_string(p);
        e.mejor = std::max(e.mejor, p);
    }
    ejecutar("BEGIN IMMEDIATE");
    try {
        Orden o(db_,
                "INSERT INTO grabaciones (sha256, puntos, mejor, campeones, fecha, version, datos)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (sha256) DO NOTHING");
        o.texto(1, e.sha256).texto(2, puntos).entero(3, e.mejor).texto(4, unir(e.nombres));
        o.texto(5, e.fecha).texto(6, e.version).blob(7, bytes);
        o.paso();
        nueva = sqlite3_changes(db_) == 1;
        auto v = leer(std::string(columnas) + "WHERE sha256 = ?1", &e.sha256);
        ejecutar("COMMIT");
        if (v.empty()) throw FalloBase("la entrada guardada no está");
        return v.front();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<Entrada> Base::tabla() {
    std::lock_guard l(m_);
    return leer(std::string(columnas) + "ORDER BY mejor DESC, id", nullptr);
}

std::optional<std::vector<std::uint8_t>> Base::grabacion(std::int64_t id) {
    std::lock_guard l(m_);
    Orden o(db_, "SELECT datos FROM grabaciones WHERE id = ?1");
    o.entero(1, id);
    if (!o.paso()) return std::nullopt;
    return o.col_blob(0);
}

}  // namespace salon
