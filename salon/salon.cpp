// quimpo-salon: the hall of fame. It takes recordings of whole runs, has the
// game replay each one headless in a process of its own, and keeps those that
// hold with the scores their replay reached; it serves the table as JSON and
// as a page.
#include <openssl/evp.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>

#include "salon/base.hpp"
#include "salon/pagina.hpp"
#include "salon/verificar.hpp"

namespace fs = std::filesystem;

namespace {

struct Ajustes {
    int puerto = 8642;
    fs::path base;
    fs::path juego;
    fs::path datos;   // the game's data for each replay, when not beside the game
    std::string web;  // empty: the served page, else ./jugar --web's address
    fs::path pagina;  // the browser version's folder, served under /jugar/
    int simultaneas = 0;
    int por_direccion = 0;  // replays at once for one client address
    std::size_t tamano_max = 16u << 20;
    salon::Limites limites;
};

constexpr const char* ayuda =
    "Uso: quimpo-salon [OPCIÓN]...\n"
    "El salón de la fama: una tabla de campeones donde cada puntuación está comprobada\n"
    "reproduciendo su grabación.\n\n"
    "  --puerto N        el puerto en 127.0.0.1 (8642; 0 = uno libre)\n"
    "  --base ARCHIVO    el archivo SQLite de la tabla, o postgresql://... para un\n"
    "                    servidor PostgreSQL que compartan varios (o QUIMPO_SALON_BASE;\n"
    "                    por omisión salon.db en la carpeta de datos del juego)\n"
    "  --juego PROGRAMA  el quimpo que reproduce (por omisión, el de al lado)\n"
    "  --pagina CARPETA  sirve también la versión del navegador (build-web/web) en\n"
    "                    /jugar/; su botón envía aquí la partida, si el jugador quiere\n"
    "  --datos CARPETA   los archivos del juego (leeme.doc, las fuentes) que se dan a\n"
    "                    cada reproducción, si no están al lado del juego\n"
    "  --web URL         la página del juego en el navegador que reproduce\n"
    "                    (se le pasa ?reproducir=URL; por omisión la de --pagina,\n"
    "                    /jugar/ aquí, o si no http://127.0.0.1:8000/)\n"
    "  --simultaneas N   reproducciones a la vez (por omisión, los núcleos)\n"
    "  --por-direccion N de ellas, las de una misma dirección (por omisión, la mitad)\n"
    "  --tiempo S        segundos de reloj y de CPU de una reproducción (120)\n"
    "  --memoria MIB     memoria de una reproducción en MiB (1024)\n"
    "  --tamano MIB      tamaño máximo de una grabación en MiB (16)\n"
    "  --ayuda           muestra esto\n";

[[noreturn]] void fallo(const std::string& m) {
    std::fprintf(stderr, "quimpo-salon: %s\n", m.c_str());
    std::fprintf(stderr, "Pruebe: quimpo-salon --ayuda\n");
    std::exit(2);
}

int numero(const std::string& opcion, const char* v, int min, int max) {
    char* fin = nullptr;
    errno = 0;
    const long n = std::strtol(v, &fin, 10);
    if (errno != 0 || fin == v || *fin != '\0' || n < min || n > max)
        fallo(opcion + " espera un número de " + std::to_string(min) + " a " + std::to_string(max));
    return int(n);
}

// The player's data folder, as the game's launcher chooses it.
fs::path carpeta_de_datos() {
    const char* x = std::getenv("XDG_DATA_HOME");
    if (x != nullptr && x[0] == '/') return fs::path(x) / "quimpo";
    const char* h = std::getenv("HOME");
    if (h != nullptr && h[0] == '/') return fs::path(h) / ".local/share/quimpo";
    fallo("no hay carpeta para los datos: ni XDG_DATA_HOME ni HOME son una ruta completa");
}

Ajustes analizar(int argc, char** argv) {
    Ajustes a;
    if (const char* b = std::getenv("QUIMPO_SALON_BASE"); b != nullptr && *b) a.base = b;
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "--ayuda" || o == "--help") {
            std::fputs(ayuda, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) fallo("opción desconocida o sin valor: " + o);
        const char* v = argv[++i];
        if (o == "--puerto")
            a.puerto = numero(o, v, 0, 65535);
        else if (o == "--base")
            a.base = v;
        else if (o == "--juego")
            a.juego = v;
        else if (o == "--datos")
            a.datos = v;
        else if (o == "--web")
            a.web = v;
        else if (o == "--pagina")
            a.pagina = v;
        else if (o == "--simultaneas")
            a.simultaneas = numero(o, v, 1, 1024);
        else if (o == "--por-direccion")
            a.por_direccion = numero(o, v, 1, 1024);
        else if (o == "--tiempo")
            a.limites.segundos = a.limites.segundos_cpu = numero(o, v, 1, 86400);
        else if (o == "--memoria")
            a.limites.memoria = std::uint64_t(numero(o, v, 64, 1 << 20)) << 20;
        else if (o == "--tamano")
            a.tamano_max = std::size_t(numero(o, v, 1, 1024)) << 20;
        else
            fallo("opción desconocida: " + o);
    }
    if (a.base.empty()) {
        const fs::path c = carpeta_de_datos();
        std::error_code ec;
        fs::create_directories(c, ec);
        a.base = c / "salon.db";
    }
    if (a.juego.empty()) {
        std::error_code ec;
        a.juego = fs::read_symlink("/proc/self/exe", ec).parent_path() / "quimpo";
    }
    if (::access(a.juego.c_str(), X_OK) != 0)
        fallo("no se encuentra el juego que reproduce: " + a.juego.string() + " (use --juego)");
    if (!a.pagina.empty() && !fs::is_regular_file(a.pagina / "index.html"))
        fallo("--pagina espera la carpeta de la versión del navegador (con su index.html): " +
              a.pagina.string());
    if (!a.datos.empty() && !fs::is_directory(a.datos))
        fallo("no es una carpeta: " + a.datos.string() + " (--datos)");
    if (a.simultaneas == 0) a.simultaneas = int(std::max(1u, std::thread::hardware_concurrency()));
    if (a.por_direccion == 0) a.por_direccion = std::max(1, a.simultaneas / 2);
    return a;
}

std::string sha256(const std::string& datos) {
    unsigned char h[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(datos.data(), datos.size(), h, &n, EVP_sha256(), nullptr);
    static constexpr char cifras[] = "0123456789abcdef";
    std::string s;
    for (unsigned int i = 0; i < n; ++i) s += cifras[h[i] >> 4], s += cifras[h[i] & 15];
    return s;
}

std::string ahora_utc() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return b;
}

// What the server found, as the game prints it for the player.
std::string resumen(const salon::Entrada& e, bool nueva) {
    std::string s =
        nueva ? "Grabación comprobada y guardada (entrada " : "Esa grabación ya estaba (entrada ";
    s += std::to_string(e.id) + ").\n";
    for (std::size_t i = 0; i < e.puntos.size(); ++i)
        s += "Partida " + std::to_string(i + 1) + ": " + std::to_string(e.puntos[i]) + " puntos\n";
    for (const auto& n : e.nombres) s += "Campeón: " + n + "\n";
    return s;
}

// Replays at once: a slot each, never more than the limit, and never more
// than its own limit for one client address, so that one cannot take them all.
class Turnos {
  public:
    Turnos(int max, int por_direccion) : max_(max), por_direccion_(por_direccion) {}
    enum class Turno { dado, lleno, suyo_lleno };
    Turno tomar(const std::string& direccion) {
        std::lock_guard l(m_);
        int& suyas = de_[direccion];
        if (en_curso_ >= max_ || suyas >= por_direccion_) {
            const bool suyo = suyas >= por_direccion_;
            if (suyas == 0) de_.erase(direccion);
            return suyo ? Turno::suyo_lleno : Turno::lleno;
        }
        ++en_curso_;
        ++suyas;
        return Turno::dado;
    }
    void dejar(const std::string& direccion) {
        std::lock_guard l(m_);
        --en_curso_;
        if (--de_[direccion] <= 0) de_.erase(direccion);
    }

  private:
    const int max_, por_direccion_;
    int en_curso_ = 0;
    std::map<std::string, int> de_;
    std::mutex m_;
};

bool quiere_texto(const httplib::Request& r) {
    const std::string a = r.get_header_value("Accept");
    return a.find("text/plain") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    const Ajustes a = analizar(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM stop the server; one thread waits for them.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    std::unique_ptr<salon::Base> base;
    try {
        base = salon::abrir_base(a.base.string());
    } catch (const salon::FalloBase& e) {
        std::fprintf(stderr, "quimpo-salon: no se puede abrir la base: %s\n", e.what());
        return 1;
    }
    Turnos turnos(a.simultaneas, a.por_direccion);
    httplib::Server svr;
    // The replays hold their threads; the rest of the pool answers the others.
    svr.new_task_queue = [&] { return new httplib::ThreadPool(std::size_t(a.simultaneas) + 8); };
    svr.set_payload_max_length(a.tamano_max);
    // Headers and body go out in separate writes: without this, a kept-alive
    // connection waits on the peer's delayed acknowledgement at every answer.
    svr.set_tcp_nodelay(true);
    svr.set_read_timeout(10, 0);
    svr.set_write_timeout(10, 0);
    std::string servidor;
    std::string web;  // where the entries' play links go

    auto json = [](httplib::Response& res, int estado, const std::string& cuerpo) {
        res.status = estado;
        res.set_content(cuerpo, "application/json; charset=utf-8");
    };
    auto refusal = [&](const httplib::Request& req, httplib::Response& res, int estado,
                       const std::string& motivo) {
        if (quiere_texto(req)) {
            res.status = estado;
            res.set_content("Rechazada: " + motivo + "\n", "text/plain; charset=utf-8");
        } else {
            json(res, estado,
                 "{\"aceptada\":false,\"motivo\":\"" + salon::escapar_json(motivo) + "\"}\n");
        }
    };
    // A body over the limit is refused by the HTTP library before any handler,
    // and so is one sent as a form over 8 KiB: those answers say why too.
    svr.set_error_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (res.status != 413 || !res.body.empty()) return;
        const std::string tipo = req.get_header_value("Content-Type");
        const bool formulario = tipo.starts_with("application/x-www-form-urlencoded") ||
                                tipo.starts_with("multipart/form-data");
        const bool cabe = req.get_header_value<std::uint64_t>("Content-Length") <= a.tamano_max;
        refusal(req, res, 413,
                formulario && cabe ? "la grabación llegó como formulario; envíela como "
                                     "application/octet-stream"
                                   : "la grabación pasa del tamaño máximo");
    });
    svr.set_exception_handler(
        [&](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string que = "error del servidor";
            try {
                std::rethrow_exception(ep);
            } catch (const salon::FalloBase& e) {
                que = std::string("la base de datos no responde: ") + e.what();
            } catch (const std::exception& e) {
                que += std::string(": ") + e.what();
            }
            res.set_header("Retry-After", "10");
            refusal(req, res, 503, que);
        });

    svr.Post("/grabaciones", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > a.tamano_max)
            return refusal(req, res, 413, "la grabación pasa del tamaño máximo");
        if (req.body.empty()) return refusal(req, res, 422, "no llegó ninguna grabación");
        salon::Entrada e;
        e.sha256 = sha256(req.body);
        auto responder = [&](const salon::Entrada& x, bool nueva) {
            if (quiere_texto(req)) {
                res.status = nueva ? 201 : 200;
                res.set_content(resumen(x, nueva), "text/plain; charset=utf-8");
            } else {
                json(res, nueva ? 201 : 200,
                     std::string("{\"aceptada\":true,\"nueva\":") + (nueva ? "true" : "false") +
                         ",\"entrada\":" + salon::json_entrada(x, servidor, web) + "}\n");
            }
        };
        if (auto ya = base->buscar(e.sha256)) return responder(*ya, false);
        if (const auto t = turnos.tomar(req.remote_addr); t != Turnos::Turno::dado) {
            res.set_header("Retry-After", "5");
            return refusal(req, res, 503,
                           t == Turnos::Turno::suyo_lleno
                               ? "ya hay reproducciones en curso de su dirección; vuelva a "
                                 "probar cuando acaben"
                               : "hay demasiadas reproducciones en curso; vuelva a probar en "
                                 "un rato");
        }
        const std::vector<std::uint8_t> bytes(req.body.begin(), req.body.end());
        salon::Veredicto v;
        try {
            v = salon::verificar(bytes, a.juego, a.limites, a.datos);
        } catch (...) {
            turnos.dejar(req.remote_addr);
            throw;
        }
        turnos.dejar(req.remote_addr);
        if (!v.aceptada) return refusal(req, res, 422, v.motivo);
        e.puntos = v.puntos;
        e.nombres = v.nombres;
        e.version = v.version;
        e.fecha = ahora_utc();
        bool nueva = false;
        const salon::Entrada x = base->guardar(e, bytes, nueva);
        responder(x, nueva);
    });
    // A page on another origin (the browser version on a host of its own)
    // may send recordings: the browser asks first (a binary body is no plain
    // form), and reads the answers, with their retry time, only when told it
    // may. Everything here is public and nothing takes credentials, so every
    // answer (the table, a recording, a refusal, an error) says any origin
    // may read it.
    svr.Options("/grabaciones", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type, Accept");
        res.set_header("Access-Control-Max-Age", "86400");
    });
    svr.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Access-Control-Expose-Headers", "Retry-After");
    });
    svr.Get("/tabla.json", [&](const httplib::Request&, httplib::Response& res) {
        json(res, 200, salon::json_tabla(base->tabla(), servidor, web));
    });
    svr.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(salon::html_tabla(base->tabla(), servidor, web),
                        "text/html; charset=utf-8");
    });
    svr.Get(R"(/grabaciones/([0-9]{1,18})\.qgr)",
            [&](const httplib::Request& req, httplib::Response& res) {
                const auto g = base->grabacion(std::stoll(req.matches[1].str()));
                if (!g) {
                    res.status = 404;
                    res.set_content("No hay tal grabación.\n", "text/plain; charset=utf-8");
                    return;
                }
                res.set_content(std::string(g->begin(), g->end()), "application/octet-stream");
                res.set_header("Content-Disposition",
                               "attachment; filename=\"" + req.matches[1].str() + ".qgr\"");
            });

    // The browser version, served as its files are (the library keeps the
    // paths inside the folder), with the address of this hall of fame in
    // place of the one it was built with: its page then offers to send here.
    if (!a.pagina.empty()) {
        svr.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
        svr.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
        svr.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        svr.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
        svr.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
        svr.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
        svr.set_mount_point("/jugar/", a.pagina.string());
        // A new build is seen at the next visit (the service worker keeps
        // the page for when there is no network).
        svr.set_file_request_handler([](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-cache");
        });
        svr.Get("/jugar", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/jugar/");
        });
        svr.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
            if (req.path != "/jugar/salon.json") return httplib::Server::HandlerResponse::Unhandled;
            res.set_header("Cache-Control", "no-store");
            json(res, 200, "{\"salon\":\"" + salon::escapar_json(servidor) + "/\"}\n");
            return httplib::Server::HandlerResponse::Handled;
        });
    }

    int puerto = a.puerto;
    if (puerto == 0)
        puerto = svr.bind_to_any_port("127.0.0.1");
    else if (!svr.bind_to_port("127.0.0.1", puerto))
        puerto = -1;
    if (puerto < 0) {
        std::fprintf(stderr, "quimpo-salon: no se puede escuchar en 127.0.0.1:%d\n", a.puerto);
        return 1;
    }
    servidor = "http://127.0.0.1:" + std::to_string(puerto);
    web = !a.web.empty()      ? a.web
          : !a.pagina.empty() ? servidor + "/jugar/"
                              : "http://127.0.0.1:8000/";
    // A connection string may carry a password: it is not printed.
    const std::string b = a.base.string();
    const bool pg = b.starts_with("postgresql://") || b.starts_with("postgres://");
    std::printf("El salón de la fama está en %s/ (base %s)\n", servidor.c_str(),
                pg ? "PostgreSQL" : b.c_str());
    std::fflush(stdout);
    std::thread vigia([&] {
        int s = 0;
        sigwait(&senales, &s);
        svr.stop();
    });
    vigia.detach();
    svr.listen_after_bind();
    return 0;
}
