/*
 * Decides whether a game recording is accepted: its header is read, the game replays it in a child
 * process, and the outcome must agree with what was recorded. verificar drives this. It calls
 * examinar first, writes the bytes to a temporary folder, has ejecutar run the game there, and
 * removes the folder before judging. The printed text goes through leer_salida, and nombres_nuevos
 * compares the starting table with the one the replay left. Each refusal puts its reason in
 * motivo, and the first one found ends the check.
 */
#include "salon/verificar.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "comun/marcador_dat.hpp"
#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/cp437.hpp"

namespace salon {

namespace fs = std::filesystem;

// Lines that match none of the known forms are ignored. A field whose line is absent or malformed
// keeps its default, so callers can tell "not said" from a value.
Salida leer_salida(const std::string& texto) {
    Salida s;
    std::istringstream in(texto);
    std::string linea;
    while (std::getline(in, linea)) {
        int n = 0, p = 0;
        char resto = 0;
        // The trailing %c catches text after "puntos": it would make sscanf return 3 and the line
        // would be passed over. Matches must also come numbered in order from 1, so with one score
        // stored only "partida 2: ..." is taken, and a repeated or skipped number adds nothing.
        if (std::sscanf(linea.c_str(), "partida %d: %d puntos%c", &n, &p, &resto) == 2 &&
            n == int(s.puntos.size()) + 1) {
            s.puntos.push_back(p);
        } else if (linea.rfind("tabla de campeones:", 0) == 0) {
            // 19 is the length of "tabla de campeones:"; the rest is hex bytes separated by
            // blanks.
            std::istringstream bytes(linea.substr(19));
            std::string b;
            std::vector<std::uint8_t> t;
            bool bien = true;
            while (bytes >> b) {
                // "ninguna" means there is no table, so s.tabla is left unset rather than set to
                // an empty one.
                if (b == "ninguna") {
                    bien = false;
                    break;
                }
                char* fin = nullptr;
                const unsigned long v = std::strtoul(b.c_str(), &fin, 16);
                // Each byte must be two characters, read to the end. "0x" stops at the x, and "-1"
                // wraps to a huge value that the 255 test refuses. One bad byte discards the whole
                // line.
                if (b.size() != 2 || *fin != '\0' || v > 255) {
                    bien = false;
                    break;
                }
                t.push_back(std::uint8_t(v));
            }
            if (bien) s.tabla = std::move(t);
        } else if (linea.rfind("estado de salida ", 0) == 0) {
            char* fin = nullptr;
            // 17 is the length of "estado de salida ", its final blank included.
            const long v = std::strtol(linea.c_str() + 17, &fin, 10);
            if (*fin == '\0') s.estado = int(v);
        } else if (linea.rfind("la grabación está cortada", 0) == 0 ||
                   linea.rfind("reproducción interrumpida", 0) == 0) {
            s.cortada = true;
        }
    }
    return s;
}

namespace {

struct Entrada {
    std::int16_t puntos;
    std::string nombre;  // CP437, up to its zero byte
    // Orders by points, then by the name's bytes. Both sort and set_difference rely on this order,
    // so it must cover the same fields as operator==.
    bool operator<(const Entrada& o) const {
        return puntos != o.puntos ? puntos < o.puntos : nombre < o.nombre;
    }
    bool operator==(const Entrada&) const = default;
};

std::vector<Entrada> entradas(const std::vector<std::uint8_t>& t) {
    std::vector<Entrada> v;
    // The bound drops an incomplete record at the end: with records of 22 bytes, 50 bytes give two
    // entries and the last 6 are ignored.
    for (std::size_t i = 0; i + comun::byte <= t.size(); i += comun::byte) {
        unsigned char r[22];
        std::memcpy(r, t.data() + i, sizeof r);
        comun::disco d{};
        comun::de_bytes(r, d);
        // strnlen stops at the field's end when no zero byte closes the name.
        Entrada e{d.puntos, std::string(d.nombre, strnlen(d.nombre, sizeof d.nombre))};
        if (e.nombre.empty() || e.nombre == comun::nombre_en_blanco) continue;
        v.push_back(std::move(e));
    }
    // set_difference needs both of its ranges sorted by the same operator<.
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

std::vector<std::string> nombres_nuevos(const std::optional<std::vector<std::uint8_t>>& inicial,
                                        const std::vector<std::uint8_t>& final) {
    // With no starting table, every entry of the final one that isn't blank counts as new.
    const auto antes = inicial ? entradas(*inicial) : std::vector<Entrada>{};
    const auto despues = entradas(final);
    std::vector<Entrada> nuevas;
    // Points and name are compared together, so a known name with a new score is new. Repeats are
    // counted: an entry found twice in the final table and once in the starting one comes out
    // once.
    std::set_difference(despues.begin(), despues.end(), antes.begin(), antes.end(),
                        std::back_inserter(nuevas));
    std::vector<std::string> v;
    // Best first, as the table shows them, each byte the glyph the champions
    // screen shows: a name is one line of an answer and one row of the page.
    for (auto it = nuevas.rbegin(); it != nuevas.rend(); ++it)
        v.push_back(plataforma::cp437::glifos_utf8(it->nombre));
    return v;
}

namespace {

// Runs the game on the recording, with the limits set in the child before
// exec; stdout and stderr come back whole. Nothing is passed through a shell.
struct Hecho {
    bool lanzado = false;
    // Turns false only when the wall-clock limit runs out, in which case the child is killed.
    bool a_tiempo = true;
    int estado = -1;  // the exit status, -1 when killed by a signal
    int senal = 0;
    std::string salida, errores;
};

Hecho ejecutar(const fs::path& juego, const fs::path& carpeta, const Limites& l) {
    Hecho h;
    int po[2], pe[2];
    // O_CLOEXEC closes the original pipe ends at exec. The copies dup2 makes on 1 and 2 don't
    // carry the flag, so the game keeps those.
    if (::pipe2(po, O_CLOEXEC) != 0) return h;
    if (::pipe2(pe, O_CLOEXEC) != 0) {
        ::close(po[0]), ::close(po[1]);
        return h;
    }
    // Built before the fork, because allocating memory in the child is not async-signal-safe.
    // execv runs after the chdir, so a relative path would be looked up from carpeta.
    const std::string programa = juego.string();
    const char* argv[] = {programa.c_str(), "--reproducir", "envio.qgr", "--sin-ventana", nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        ::dup2(po[1], 1);
        ::dup2(pe[1], 2);
        const int nulo = ::open("/dev/null", O_RDONLY);
        if (nulo >= 0) ::dup2(nulo, 0);
        // The game starts with the signals as a fresh program has them (the
        // server blocks its stop signals and ignores SIGPIPE).
        sigset_t nada;
        sigemptyset(&nada);
        ::sigprocmask(SIG_SETMASK, &nada, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // Nothing of the server's (its sockets, its base) passes to the game.
        ::close_range(3, ~0u, 0);
        // The soft limit sends SIGXCPU and the hard one, a second later, SIGKILL: with 120
        // seconds, at 120 and 121. Limits survive exec, so they bind the game.
        rlimit cpu{rlim_t(l.segundos_cpu), rlim_t(l.segundos_cpu) + 1};
        rlimit mem{rlim_t(l.memoria), rlim_t(l.memoria)};
        rlimit nucleo{0, 0};
        ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef QUIMPO_SALON_SIN_LIMITE_MEMORIA
        ::setrlimit(RLIMIT_AS, &mem);
#else
        (void)mem;
#endif
        ::setrlimit(RLIMIT_CORE, &nucleo);
        // verificar recognises 126 and 127 as a replay that could not start. _exit leaves without
        // flushing stdio buffers copied from the parent.
        if (::chdir(carpeta.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(po[1]);
    ::close(pe[1]);
    if (pid < 0) {
        ::close(po[0]), ::close(pe[0]);
        return h;
    }
    h.lanzado = true;
    // A steady clock keeps the deadline unaffected by changes to the system time.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(l.segundos);
    pollfd fds[2] = {{po[0], POLLIN, 0}, {pe[0], POLLIN, 0}};
    std::string* destinos[2] = {&h.salida, &h.errores};
    // Counts the pipes not yet at their end. The parent has closed its write ends; otherwise read
    // would never report the end of the output.
    int abiertos = 2;
    while (abiertos > 0) {
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(
                               limite - std::chrono::steady_clock::now())
                               .count();
        if (queda <= 0) {
            h.a_tiempo = false;
            break;
        }
        // Waits at most a second at a time, which also keeps the value within an int; the loop
        // then works out the remaining time again.
        const int r = ::poll(fds, 2, int(std::min<long long>(queda, 1000)));
        if (r < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char b[4096];
            // Reading goes on even when the text is at its cap and the bytes are dropped, so the
            // game doesn't block on a full pipe.
            const ssize_t n = ::read(fds[i].fd, b, sizeof b);
            if (n > 0) {
                // A replay says a few lines; more than this is no replay's.
                if (destinos[i]->size() < (1u << 20)) destinos[i]->append(b, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, and the closing loop below uses the same mark
                // to avoid closing one twice.
                fds[i].fd = -1;
                --abiertos;
            }
        }
    }
    // This kill also shows up as SIGKILL in senal, so verificar must test a_tiempo before it looks
    // at the signal.
    if (!h.a_tiempo) ::kill(pid, SIGKILL);
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int st = 0;
    // Collects the child so that it doesn't stay a zombie, trying again when a signal interrupts
    // the wait.
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(st)) h.estado = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) h.senal = WTERMSIG(st);
    return h;
}

// The last line of what the replay said on stderr, without the program's name.
std::string ultima_linea(const std::string& t) {
    std::string linea, ultima;
    std::istringstream in(t);
    while (std::getline(in, linea))
        if (!linea.empty()) ultima = linea;
    if (ultima.rfind("quimpo: ", 0) == 0) ultima.erase(0, 8);
    return ultima;
}

}  // namespace

Examen examinar(std::span<const std::uint8_t> bytes) {
    Examen x;
    std::string error;
    auto g = plataforma::grabacion::leer(bytes, error);
    if (!g) {
        x.motivo = "la grabación no se puede leer: " + error;
        return x;
    }
    // Version and table are filled in before the checks on the ending, so a cut recording still
    // reports the version it was made with.
    x.version = g->cabecera.version_programa;
    x.tabla = std::move(g->cabecera.tabla);
    if (!g->estado) {
        x.motivo = "la grabación está cortada: no llega al final de la partida";
        return x;
    }
    x.estado = *g->estado;
    if (x.estado == plataforma::estado_desacuerdo)
        x.motivo = "la grabación acabó en desacuerdo cuando se grabó";
    return x;
}

Veredicto verificar(const std::vector<std::uint8_t>& bytes, const fs::path& juego, const Limites& l,
                    const fs::path& datos) {
    Veredicto v;
    const Examen x = examinar(bytes);
    v.version = x.version;
    if (!x.motivo.empty()) {
        v.motivo = x.motivo;
        return v;
    }
    char plantilla[] = "/tmp/quimpo-salon-XXXXXX";
    const char* base = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path; unset, empty or relative, it gives way to
    // /tmp.
    std::string p = (base != nullptr && *base == '/') ? std::string(base) + "/quimpo-salon-XXXXXX"
                                                      : std::string(plantilla);
    // mkdtemp replaces the X's in p itself, so p holds the real folder name only after this call.
    if (::mkdtemp(p.data()) == nullptr) {
        v.motivo = "el servidor no puede crear una carpeta temporal";
        return v;
    }
    const fs::path carpeta = p;
    {
        // The inner block closes the file, and so flushes it, before the game opens it.
        std::ofstream f(carpeta / "envio.qgr", std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!f) v.motivo = "el servidor no puede escribir la grabación en su carpeta temporal";
    }
    if (v.motivo.empty() && !datos.empty()) {
        // The files the game reads, as the player's game folder has them.
        std::error_code e;
        for (const auto& a : fs::directory_iterator(datos, e)) {
            const fs::path n = a.path().filename();
            // Only the read-me and the .fon files are copied; anything else in datos, subfolders
            // included, stays out of the replay's folder.
            if ((n == "leeme.doc" || n.extension() == ".fon") && a.is_regular_file(e))
                fs::copy_file(a.path(), carpeta / n, e);
            // Tested on every turn, because the next call given e would clear an earlier error.
            if (e) break;
        }
        if (e) v.motivo = "el servidor no puede dar a la reproducción los archivos del juego";
    }
    Hecho h;
    if (v.motivo.empty()) h = ejecutar(juego, carpeta, l);
    std::error_code ec;
    // Done before any of the returns below, so the folder is removed whatever the verdict. A
    // failure to remove it doesn't change the result.
    fs::remove_all(carpeta, ec);
    if (!v.motivo.empty()) return v;
    if (!h.lanzado) {
        v.motivo = "el servidor no puede lanzar la reproducción";
        return v;
    }
    if (!h.a_tiempo) {
        v.motivo = "la reproducción pasó de " + std::to_string(l.segundos) + " s";
        return v;
    }
    if (h.senal != 0) {
        // SIGKILL is grouped with SIGXCPU because the hard CPU limit ends the process with it.
        v.motivo = h.senal == SIGXCPU || h.senal == SIGKILL
                       ? "la reproducción pasó de su límite de tiempo de CPU"
                       : "la reproducción acabó por la señal " + std::to_string(h.senal);
        return v;
    }
    const Salida s = leer_salida(h.salida);
    const std::string dijo = ultima_linea(h.errores);
    // Comes before the status checks, since a game that never started printed no status line and
    // would get a misleading reason.
    if (h.estado == 127 || h.estado == 126) {
        v.motivo = "el servidor no puede ejecutar " + juego.string();
        return v;
    }
    // The status printed must be the one the process really ended with: a replay that prints 0 but
    // exits with 1 is refused.
    if (!s.estado || *s.estado != h.estado) {
        v.motivo = "la reproducción no dijo cómo acabó" + (dijo.empty() ? "" : ": " + dijo);
        return v;
    }
    // The replay must also end as the recording did; its own last error line, if there is one, is
    // preferred as the reason.
    if (h.estado == plataforma::estado_desacuerdo || h.estado != x.estado) {
        v.motivo = !dijo.empty()
                       ? dijo
                       : "la reproducción acabó con el estado " + std::to_string(h.estado) +
                             ", no con el grabado (" + std::to_string(x.estado) + ")";
        return v;
    }
    if (s.cortada) {
        v.motivo = "la reproducción no llegó al final de la grabación";
        return v;
    }
    // A run closed before its first match ended holds up as a recording, but
    // there is no score in it to put in the table.
    if (s.puntos.empty()) {
        v.motivo = "la grabación no tiene ninguna partida acabada";
        return v;
    }
    v.aceptada = true;
    v.puntos = s.puntos;
    // Without a table from the replay the names stay empty, and the recording is accepted all the
    // same.
    if (s.tabla) v.nombres = nombres_nuevos(x.tabla, *s.tabla);
    return v;
}

}  // namespace salon
