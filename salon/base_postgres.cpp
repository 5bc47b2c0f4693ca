// The table on a PostgreSQL server, through libpq: the same columns as the
// SQLite file, so that any number of server processes share one table. A
// connection that breaks is made again at the next request; a server that is
// down is a FalloBase (the client gets 503, never a wrong answer).
#include <libpq-fe.h>

#include <algorithm>
#include <mutex>

#include "salon/base.hpp"

namespace salon {

namespace {

// A result, cleared at the end of its scope.
class Resultado {
  public:
    // Takes ownership of r. A null result, which libpq gives when memory runs out, is fine:
    // PQclear ignores it and PQresultStatus reports it as a fatal error.
    explicit Resultado(PGresult* r) : r_(r) {}
    ~Resultado() { PQclear(r_); }
    Resultado(const Resultado&) = delete;
    Resultado& operator=(const Resultado&) = delete;
    PGresult* operator->() const { return r_; }
    PGresult* get() const { return r_; }

  private:
    PGresult* r_;
};

// leer reads these columns by position, 0 to 6, so their order must change together with it. The
// recording itself is left out, so listing the table doesn't fetch every file.
constexpr const char* columnas =
    "SELECT id, sha256, puntos, mejor, campeones, fecha, version FROM grabaciones ";

// One connection serves all threads. Each public method takes m_ and then calls listo; the private
// helpers expect the lock to be held already, since m_ is not recursive.
class BasePostgres final : public Base {
  public:
    explicit BasePostgres(std::string conexion) : conexion_(std::move(conexion)) {
        conectar();
        // Two servers starting at once must not both create the table.
        ejecutar("SELECT pg_advisory_lock(86420)");
        // The advisory lock belongs to the session, not to a transaction, so a failed statement
        // doesn't release it: both ways out must unlock.
        try {
            ejecutar(
                "CREATE TABLE IF NOT EXISTS grabaciones ("
                " id BIGSERIAL PRIMARY KEY,"
                " sha256 TEXT NOT NULL UNIQUE,"
                " puntos TEXT NOT NULL,"
                " mejor INTEGER NOT NULL,"
                " campeones TEXT NOT NULL,"
                " fecha TEXT NOT NULL,"
                " version TEXT NOT NULL,"
                " datos BYTEA NOT NULL)");
            ejecutar(
                "CREATE INDEX IF NOT EXISTS grabaciones_mejor ON grabaciones (mejor DESC, id)");
        } catch (...) {
            // Plain PQexec instead of ejecutar, because a second exception here would replace the
            // one being handled.
            PQclear(PQexec(db_, "SELECT pg_advisory_unlock(86420)"));
            throw;
        }
        ejecutar("SELECT pg_advisory_unlock(86420)");
    }
    ~BasePostgres() override { PQfinish(db_); }
    BasePostgres(const BasePostgres&) = delete;
    BasePostgres& operator=(const BasePostgres&) = delete;

    std::optional<Entrada> buscar(const std::string& sha256) override {
        std::lock_guard l(m_);
        listo();
        auto v = leer(std::string(columnas) + "WHERE sha256 = $1", {sha256});
        if (v.empty()) return std::nullopt;
        return v.front();
    }

    Entrada guardar(Entrada e, const std::vector<std::uint8_t>& bytes, bool& nueva) override {
        std::lock_guard l(m_);
        listo();
        // Computed here, whatever the caller put in mejor: puntos {120, 340, 95} gives 340, an
        // empty list gives 0.
        e.mejor = e.puntos.empty() ? 0 : *std::max_element(e.puntos.begin(), e.puntos.end());
        ejecutar("BEGIN");
        try {
            // Named variables, because valores keeps only pointers into them until PQexecParams
            // returns.
            const std::string puntos = texto_puntos(e.puntos), nombres = texto_nombres(e.nombres),
                              mejor = std::to_string(e.mejor);
            const char* valores[7] = {e.sha256.c_str(),
                                      puntos.c_str(),
                                      mejor.c_str(),
                                      nombres.c_str(),
                                      e.fecha.c_str(),
                                      e.version.c_str(),
                                      reinterpret_cast<const char*>(bytes.data())};
            // libpq ignores the length of text parameters, which end at their zero byte. The
            // recording is binary and may contain zeros, so it needs its real size.
            const int largos[7] = {0, 0, 0, 0, 0, 0, int(bytes.size())};
            const int binarios[7] = {0, 0, 0, 0, 0, 0, 1};
            Resultado r(PQexecParams(
                db_,
                "INSERT INTO grabaciones (sha256, puntos, mejor, campeones, fecha, version, datos)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (sha256) DO NOTHING",
                7, nullptr, valores, largos, binarios, 0));
            comprobar(r.get(), PGRES_COMMAND_OK);
            // The count of inserted rows comes as text: "1" for a new recording, "0" when the
            // conflict clause skipped it.
            nueva = std::string(PQcmdTuples(r.get())) == "1";
            // Reading the row back gives the id the server assigned or, for a duplicate, the
            // earlier entry with its own date and version.
            auto v = leer(std::string(columnas) + "WHERE sha256 = $1", {e.sha256});
            ejecutar("COMMIT");
            if (v.empty()) throw FalloBase("la entrada guardada no está");
            return v.front();
        } catch (...) {
            // The result is ignored so that the first error reaches the caller; without the
            // rollback the connection would stay inside the failed transaction.
            PQclear(PQexec(db_, "ROLLBACK"));
            throw;
        }
    }

    // Equal scores are ordered by id, the lower first, which matches the index made in the
    // constructor.
    std::vector<Entrada> tabla() override {
        std::lock_guard l(m_);
        listo();
        return leer(std::string(columnas) + "ORDER BY mejor DESC, id", {});
    }

    std::optional<std::vector<std::uint8_t>> grabacion(std::int64_t id) override {
        std::lock_guard l(m_);
        listo();
        const std::string i = std::to_string(id);
        const char* valores[1] = {i.c_str()};
        // The bytes come back in binary.
        Resultado r(PQexecParams(db_, "SELECT datos FROM grabaciones WHERE id = $1", 1, nullptr,
                                 valores, nullptr, nullptr, 1));
        comprobar(r.get(), PGRES_TUPLES_OK);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        // The length comes from PQgetlength, since the bytes may include zeros; they are copied
        // out before r clears the result.
        const auto* p = reinterpret_cast<const std::uint8_t*>(PQgetvalue(r.get(), 0, 0));
        return std::vector<std::uint8_t>(p, p + PQgetlength(r.get(), 0, 0));
    }

  private:
    void conectar() {
        // The old connection is closed first. After a failed attempt db_ keeps the bad connection,
        // so the next listo tries again.
        if (db_) PQfinish(db_);
        db_ = PQconnectdb(conexion_.c_str());
        if (PQstatus(db_) != CONNECTION_OK) throw FalloBase(PQerrorMessage(db_));
    }
    // A connection that broke is made again.
    void listo() {
        // PQstatus only gives the last known state and sends nothing. A link that dropped while
        // idle therefore makes one request fail, and the following one reconnects.
        if (PQstatus(db_) != CONNECTION_OK) conectar();
    }
    void comprobar(PGresult* r, ExecStatusType esperado) {
        if (PQresultStatus(r) != esperado) {
            std::string e = PQresultErrorMessage(r);
            while (!e.empty() && e.back() == '\n') e.pop_back();
            // A null result has no message of its own, so the connection's is used.
            throw FalloBase(e.empty() ? std::string(PQerrorMessage(db_)) : e);
        }
    }
    void ejecutar(const char* sql) {
        Resultado r(PQexec(db_, sql));
        // Both are successes: BEGIN or CREATE return no rows, while the SELECT of an advisory lock
        // returns one.
        const auto s = PQresultStatus(r.get());
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) comprobar(r.get(), PGRES_COMMAND_OK);
    }
    std::vector<Entrada> leer(const std::string& sql, const std::vector<std::string>& valores) {
        std::vector<const char*> v;
        for (const auto& x : valores) v.push_back(x.c_str());
        // v points into the strings of valores, which outlive this call.
        Resultado r(
            PQexecParams(db_, sql.c_str(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
        comprobar(r.get(), PGRES_TUPLES_OK);
        std::vector<Entrada> t;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            auto c = [&](int j) { return std::string(PQgetvalue(r.get(), i, j)); };
            Entrada e;
            e.id = std::stoll(c(0));
            e.sha256 = c(1);
            e.puntos = puntos_de(c(2));
            e.mejor = std::stoi(c(3));
            e.nombres = nombres_de(c(4));
            e.fecha = c(5);
            e.version = c(6);
            t.push_back(std::move(e));
        }
        return t;
    }

    std::string conexion_;
    PGconn* db_ = nullptr;
    std::mutex m_;
};

}  // namespace

// Connects and creates the table at once, so an unreachable server throws FalloBase here.
std::unique_ptr<Base> abrir_postgres(const std::string& conexion) {
    return std::make_unique<BasePostgres>(conexion);
}

}  // namespace salon
