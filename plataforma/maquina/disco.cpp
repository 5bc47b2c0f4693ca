#include "plataforma/maquina/disco.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <utility>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

char minuscula(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool igual_sin_caja(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return minuscula(x) == minuscula(y);
           });
}

std::string en_minusculas(std::string s) {
    for (char& c : s) c = minuscula(c);
    return s;
}

// A descriptor closed at the end of its scope unless it is handed on.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
        }
    }
    int soltar() { return std::exchange(fd, -1); }
};

bool regular(const std::filesystem::path& ruta) {
    struct stat st;
    if (::stat(ruta.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return true;
}

}  // namespace

// Opens an existing regular file without ever blocking (a pipe or a device
// that slipped in after the look is refused by the second look, on the
// descriptor itself).
int abrir_regular(const std::filesystem::path& ruta, int banderas) {
    if (!regular(ruta)) return -1;
    Descriptor d{::open(ruta.c_str(), banderas | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) return -1;
    struct stat st;
    if (::fstat(d.fd, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // As on the PC, a file marked read-only is not written, whoever asks.
    if ((banderas & O_ACCMODE) != O_RDONLY && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return -1;
    }
    ::fcntl(d.fd, F_SETFL, ::fcntl(d.fd, F_GETFL) & ~O_NONBLOCK);
    return d.soltar();
}

bool poner_en_su_sitio(const std::filesystem::path& nuevo, const std::filesystem::path& destino,
                       bool exclusivo) {
    if (!exclusivo) return ::rename(nuevo.c_str(), destino.c_str()) == 0;
    if (::link(nuevo.c_str(), destino.c_str()) == 0) {
        ::unlink(nuevo.c_str());
        return true;
    }
    // A file system with no hard links (a FAT memory stick) gets a look and a
    // rename instead.
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK) return false;
    struct stat st;
    if (::lstat(destino.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(nuevo.c_str(), destino.c_str()) == 0;
}

int crear_al_lado(const std::filesystem::path& destino, std::filesystem::path& oculto,
                  int banderas) {
    const std::filesystem::path carpeta =
        destino.has_parent_path() ? destino.parent_path() : std::filesystem::path(".");
    for (int n = 0; n < 100; ++n) {
        const auto ruta = carpeta / ("." + destino.filename().string() + ".nuevo-" +
                                     std::to_string(::getpid()) + "-" + std::to_string(n));
        const int fd = ::open(
            ruta.c_str(), banderas | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            oculto = ruta;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool escribir_todo(int fd, std::span<const std::uint8_t> datos) {
    while (!datos.empty()) {
        const ssize_t n = ::write(fd, datos.data(), datos.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        datos = datos.subspan(std::size_t(n));
    }
    return true;
}

namespace {

void dormir_ms(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1'000'000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool coincide_patron(std::string_view nombre, std::string_view patron) {
    // Greedy match with backtracking to the last '*'.
    std::size_t n = 0, p = 0, estrella = std::string_view::npos, tras = 0;
    while (n < nombre.size()) {
        if (p < patron.size() &&
            (patron[p] == '?' || minuscula(patron[p]) == minuscula(nombre[n]))) {
            ++n, ++p;
        } else if (p < patron.size() && patron[p] == '*') {
            estrella = p++;
            tras = n;
        } else if (estrella != std::string_view::npos) {
            p = estrella + 1;
            n = ++tras;
        } else {
            return false;
        }
    }
    while (p < patron.size() && patron[p] == '*') ++p;
    return p == patron.size();
}

// ---- an open stream -------------------------------------------------------------

struct Disco::Abierto {
    Disco* disco = nullptr;
    std::FILE* pf = nullptr;
    int fd = -1;                    // where the stream reads and writes
    int original = -1;              // the file in place: holds the lock; -1 for a new file
    int banderas = 0;               // how the file in place was opened
    std::filesystem::path ruta;     // the file in place
    bool copiar = false;            // "r+b": the first write goes to a copy beside
    std::filesystem::path nuevo;    // the hidden name of a file beside, empty otherwise
    std::filesystem::path destino;  // where the file beside goes at the close
    bool exclusivo = false;         // a new file never takes the place of another
    bool error = false;             // a write failed: the file beside never takes its place
    int causa = EIO;                // why it failed
    bool comun = false;             // holds the lock of the copies of a shared folder

    // One write of at most n bytes as the host does it, with the disk's
    // faults: a file-size limit stops it short at the limit, then fails.
    ssize_t escribir_una(int f, const char* b, std::size_t n) {
        if (disco->falla(disco->escrituras_, disco->fallos.escritura)) return -1;
        if (disco->fallos.limite > 0) {
            const off_t en = ::lseek(f, 0, SEEK_CUR);
            if (en >= disco->fallos.limite) {
                errno = EFBIG;
                return -1;
            }
            if (en >= 0) n = std::min<std::size_t>(n, std::size_t(disco->fallos.limite - en));
        }
        for (;;) {
            const ssize_t r = ::write(f, b, n);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) errno = EIO;
            return r;
        }
    }

    bool escribir_todo(int f, const char* b, std::size_t n) {
        for (std::size_t hecho = 0; hecho < n;) {
            const ssize_t r = escribir_una(f, b + hecho, n - hecho);
            if (r <= 0) return false;
            hecho += std::size_t(r);
        }
        return true;
    }

    // The first write of an update: the whole file is copied beside, with its
    // permissions, and the stream goes on in the copy at the same place. The
    // file in place is never written; the copy takes its place at the close.
    bool hacer_copia() {
        struct stat st;
        if (::fstat(original, &st) != 0) return false;
        Descriptor copia{disco->crear_oculto(ruta.filename().string(), nuevo)};
        if (copia.fd < 0) return false;
        destino = ruta;
        std::vector<char> b(65536);
        for (off_t en = 0;;) {
            const ssize_t r = ::pread(original, b.data(), b.size(), en);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) break;
            if (!escribir_todo(copia.fd, b.data(), std::size_t(r))) return false;
            en += r;
        }
        if (::fchmod(copia.fd, st.st_mode & 07777) != 0) return false;
        const off_t aqui = ::lseek(original, 0, SEEK_CUR);
        if (aqui < 0 || ::lseek(copia.fd, aqui, SEEK_SET) < 0) return false;
        fd = copia.soltar();
        copiar = false;
        return true;
    }

    static ssize_t leer(void* c, char* b, std::size_t n) {
        auto* a = static_cast<Abierto*>(c);
        if (a->disco->falla(a->disco->lecturas_, a->disco->fallos.lectura)) return -1;
        for (;;) {
            const ssize_t r = ::read(a->fd, b, n);
            if (r < 0 && errno == EINTR) continue;
            return r;
        }
    }

    static ssize_t escribir(void* c, const char* b, std::size_t n) {
        auto* a = static_cast<Abierto*>(c);
        if (a->error) {
            errno = a->causa;
            return -1;
        }
        if (a->copiar && !a->hacer_copia()) {
            a->error = true;
            a->causa = errno;
            return -1;
        }
        std::size_t hecho = 0;
        while (hecho < n) {
            const ssize_t r = a->escribir_una(a->fd, b + hecho, n - hecho);
            if (r <= 0) {
                a->error = true;
                a->causa = errno;
                return hecho > 0 ? ssize_t(hecho) : -1;
            }
            hecho += std::size_t(r);
        }
        return ssize_t(hecho);
    }

    static int mover(void* c, off64_t* en, int desde) {
        auto* a = static_cast<Abierto*>(c);
        const off_t r = ::lseek(a->fd, off_t(*en), desde);
        if (r < 0) return -1;
        *en = r;
        return 0;
    }

    bool sincronizar() {
        if (disco->falla(disco->sincronias_, disco->fallos.sincronia)) return false;
        // A descriptor that cannot be synced (a special file system) has
        // nothing more to wait for.
        return ::fsync(fd) == 0 || errno == EINVAL;
    }

    // Ends the stream: a file written beside takes its place (or is removed
    // when anything failed), then the file in place and its lock are let go.
    int terminar() {
        bool bien = !error;
        int e = error ? causa : 0;
        if (!nuevo.empty()) {
            if (bien && !sincronizar()) bien = false, e = errno;
            if (bien) {
                if (!poner_en_su_sitio(nuevo, destino, exclusivo)) bien = false, e = errno;
            }
            ::unlink(nuevo.c_str());  // after a rename there is nothing left by that name
            if (bien) {
                Descriptor dir{
                    ::open(destino.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
                if (dir.fd >= 0) ::fsync(dir.fd);
            }
        }
        if (::close(fd) != 0 && bien) bien = false, e = errno;
        if (original >= 0 && original != fd) ::close(original);
        fd = original = -1;
        if (comun) {
            comun = false;
            if (disco->soltar_comun && !disco->soltar_comun(bien) && bien) bien = false, e = EIO;
        }
        if (!bien) errno = e != 0 ? e : EIO;
        return bien ? 0 : -1;
    }

    static int cerrar(void* c) {
        auto* a = static_cast<Abierto*>(c);
        const int r = a->terminar();
        const int e = errno;
        a->disco->abiertos_.erase(a->pf);
        delete a;
        errno = e;
        return r;
    }
};

// ---- the disk -------------------------------------------------------------------

Disco::Disco(std::filesystem::path carpeta) : esperar(dormir_ms), carpeta_(std::move(carpeta)) {}

Disco::~Disco() {
    // As the program's exit does on the PC: what a program left open is
    // written out and closed.
    while (!abiertos_.empty()) std::fclose(abiertos_.begin()->first);
}

bool Disco::falla(int& cuenta, int en) {
    if (en <= 0 || ++cuenta != en) return false;
    errno = fallos.error;
    return true;
}

bool Disco::nombre_llano(std::string_view nombre) {
    if (nombre.empty() || nombre.front() == '.') return false;
    return nombre.find_first_of("/\\:") == std::string_view::npos &&
           nombre.find('\0') == std::string_view::npos;
}

std::optional<std::filesystem::path> Disco::buscar(std::string_view nombre) const {
    if (!nombre_llano(nombre)) return std::nullopt;
    std::error_code e;
    const auto exacto = carpeta_ / std::string(nombre);
    if (std::filesystem::symlink_status(exacto, e).type() !=
            std::filesystem::file_type::not_found &&
        !e)
        return exacto;
    std::optional<std::filesystem::path> hallado;
    std::string primero;
    for (std::filesystem::directory_iterator it(carpeta_, e), fin; !e && it != fin;
         it.increment(e)) {
        const std::string otro = it->path().filename().string();
        if (!igual_sin_caja(otro, nombre)) continue;
        if (!hallado || otro < primero) {
            hallado = it->path();
            primero = otro;
        }
    }
    return hallado;
}

bool Disco::enlace(std::string_view nombre) const {
    const auto ruta = buscar(nombre);
    struct stat st;
    return ruta && ::lstat(ruta->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::string> Disco::listar(std::string_view patron) const {
    std::vector<std::string> nombres;
    std::error_code e;
    for (std::filesystem::directory_iterator it(carpeta_, e), fin; !e && it != fin;
         it.increment(e)) {
        std::string n = it->path().filename().string();
        if (!nombre_llano(n) || !coincide_patron(n, patron)) continue;
        std::error_code e2;
        if (it->is_regular_file(e2)) nombres.push_back(std::move(n));
    }
    std::sort(nombres.begin(), nombres.end(), [](const std::string& a, const std::string& b) {
        const auto ma = en_minusculas(a), mb = en_minusculas(b);
        return ma != mb ? ma < mb : a < b;
    });
    return nombres;
}

std::FILE* Disco::abrir(std::string_view nombre, std::string_view modo) {
    const bool leer_solo = modo == "rb", actualizar = modo == "r+b", entero = modo == "wb",
               exclusivo = modo == "wbx";
    if (!(leer_solo || actualizar || entero || exclusivo)) {
        errno = EINVAL;
        return nullptr;
    }
    if (!nombre_llano(nombre)) {
        errno = EACCES;
        return nullptr;
    }
    auto a = std::make_unique<Abierto>();
    a->disco = this;
    const auto ruta = buscar(nombre);
    Descriptor d, original;
    if (ruta && !exclusivo) {
        // A file that is written is never reached through a link: what the
        // link names may be anywhere.
        a->banderas = leer_solo ? O_RDONLY : (actualizar ? O_RDWR : O_WRONLY) | O_NOFOLLOW;
        a->ruta = *ruta;
        original.fd = abrir_regular(*ruta, a->banderas);
        if (original.fd < 0) return nullptr;
        if (entero) {
            // Written whole beside, it takes the place of the file at the
            // close, under the file's lock and with its permissions.
            if (!bloquear_fd(*a, original.fd)) return nullptr;
            struct stat st;
            if (::fstat(original.fd, &st) != 0) return nullptr;
            d.fd = crear_oculto(ruta->filename().string(), a->nuevo);
            if (d.fd < 0) return nullptr;
            a->destino = *ruta;
            if (::fchmod(d.fd, st.st_mode & 07777) != 0) {
                ::unlink(a->nuevo.c_str());
                return nullptr;
            }
        } else {
            a->copiar = actualizar;
            d.fd = original.fd;
        }
    } else if (ruta) {
        errno = EEXIST;
        return nullptr;
    } else if (leer_solo || actualizar) {
        errno = ENOENT;
        return nullptr;
    } else {
        // A new file: written under a hidden name beside its place.
        a->destino = carpeta_ / std::string(nombre);
        a->exclusivo = exclusivo;
        d.fd = crear_oculto(std::string(nombre), a->nuevo);
        if (d.fd < 0) return nullptr;
    }
    cookie_io_functions_t funciones{Abierto::leer, Abierto::escribir, Abierto::mover,
                                    Abierto::cerrar};
    a->fd = d.fd;
    a->original = original.fd;
    std::FILE* pf = ::fopencookie(a.get(), leer_solo ? "r" : actualizar ? "r+" : "w", funciones);
    if (pf == nullptr) {
        if (!a->nuevo.empty()) ::unlink(a->nuevo.c_str());
        if (d.fd == original.fd) d.soltar();
        return nullptr;
    }
    if (d.fd == original.fd) d.soltar();
    d.soltar();
    original.soltar();
    a->pf = pf;
    abiertos_[pf] = a.release();
    return pf;
}

namespace {

// Whether the hidden file `entrada` (".NAME.nuevo-PID-N") was left behind by
// a writer that is gone: its process is dead, or it is more than a day old.
bool abandonado(const std::filesystem::path& entrada, std::string_view tras) {
    const auto guion = tras.find('-');
    if (guion == std::string_view::npos || guion == 0) return false;
    long pid = 0;
    for (const char c : tras.substr(0, guion)) {
        if (c < '0' || c > '9' || pid > 100'000'000) return false;
        pid = pid * 10 + (c - '0');
    }
    struct stat st;
    if (::lstat(entrada.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (pid == ::getpid()) return false;
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
    return std::time(nullptr) - st.st_mtime > 24 * 60 * 60;
}

}  // namespace

void Disco::limpiar(const std::string& nombre) {
    const std::string prefijo = "." + nombre + ".nuevo-";
    std::error_code e;
    for (std::filesystem::directory_iterator it(carpeta_, e), fin; !e && it != fin;
         it.increment(e)) {
        const std::string otro = it->path().filename().string();
        if (otro.size() <= prefijo.size() ||
            !igual_sin_caja(std::string_view(otro).substr(0, prefijo.size()), prefijo))
            continue;
        if (abandonado(it->path(), std::string_view(otro).substr(prefijo.size())))
            ::unlink(it->path().c_str());
    }
}

int Disco::crear_oculto(const std::string& nombre, std::filesystem::path& oculto) {
    // What a writer that was killed left beside the file goes first.
    limpiar(nombre);
    return crear_al_lado(carpeta_ / nombre, oculto, O_RDWR);
}

std::optional<std::vector<std::uint8_t>> Disco::leer(std::string_view nombre, std::size_t maximo) {
    const auto ruta = buscar(nombre);
    if (!ruta) {
        errno = ENOENT;
        return std::nullopt;
    }
    Descriptor d{abrir_regular(*ruta, O_RDONLY)};
    if (d.fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(d.fd, &st) != 0) return std::nullopt;
    if (std::uintmax_t(st.st_size) > maximo) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::vector<std::uint8_t> b(std::size_t(st.st_size));
    std::size_t hecho = 0;
    while (hecho < b.size()) {
        if (falla(lecturas_, fallos.lectura)) return std::nullopt;
        const ssize_t r = ::read(d.fd, b.data() + hecho, b.size() - hecho);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::nullopt;
        if (r == 0) break;  // the file became shorter meanwhile
        hecho += std::size_t(r);
    }
    b.resize(hecho);
    return b;
}

bool Disco::bloquear_fd(Abierto& a, int& fd) {
    for (int esperado = 0;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || esperado >= espera_maxima_ms) return false;
            constexpr int paso_ms = 10;
            esperar(paso_ms);
            esperado += paso_ms;
            continue;
        }
        // The lock is the file's, not the name's: when the holder it waited
        // for put a new file in its place, the file is opened again and the
        // new one is locked, never a table that is no longer there.
        struct stat abierto, en_su_sitio;
        if (::fstat(fd, &abierto) != 0) return false;
        if (::lstat(a.ruta.c_str(), &en_su_sitio) == 0 && abierto.st_dev == en_su_sitio.st_dev &&
            abierto.st_ino == en_su_sitio.st_ino)
            return true;
        const off_t aqui = ::lseek(fd, 0, SEEK_CUR);
        Descriptor otro{abrir_regular(a.ruta, a.banderas)};
        if (otro.fd < 0) return false;
        if (aqui > 0) ::lseek(otro.fd, aqui, SEEK_SET);
        ::close(fd);
        fd = otro.soltar();
    }
}

bool Disco::bloquear(std::FILE* pf) {
    const auto it = abiertos_.find(pf);
    if (it == abiertos_.end()) {
        errno = EBADF;
        return false;
    }
    Abierto& a = *it->second;
    // A new file is nobody else's until it is in place.
    if (a.original < 0) return true;
    const bool mismo = a.fd == a.original;
    if (tomar_comun && !a.comun) {
        if (!tomar_comun()) {
            // Nothing to hand back: the lock goes at once.
            if (soltar_comun) soltar_comun(false);
            errno = EIO;
            return false;
        }
        // Held until the close, even when what follows fails.
        a.comun = true;
    }
    if (!bloquear_fd(a, a.original)) return false;
    if (mismo) a.fd = a.original;
    return true;
}

bool Disco::asegurar(std::FILE* pf) {
    if (std::fflush(pf) != 0) return false;
    const auto it = abiertos_.find(pf);
    if (it == abiertos_.end()) {
        errno = EBADF;
        return false;
    }
    return it->second->sincronizar();
}

}  // namespace plataforma
