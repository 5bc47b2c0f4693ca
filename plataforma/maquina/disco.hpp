// The machine's disk: one folder of the host, seen as a DOS drive. Files are
// reached by plain names (no drive, no folder, no way up), and a name finds
// its file whatever the case of its letters, so that a table of champions
// named MARCADOR.DAT, as it comes from a DOS disk, is the game's
// marcador.dat. Every program of the machine reaches its files through here.
//
// Only regular files are opened, and opening never blocks: a pipe or a device
// under a file's name is a file that cannot be opened. A file that is written
// appears whole or not at all: it is written beside its place under a hidden
// name and put in place when it is closed.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

// Faults the disk makes on purpose, for tests: the n-th call of a kind
// (counted from 1 over the disk's life) fails with `error`; 0 = never.
// They are made in the disk's own file layer, at its reads, writes and syncs
// on the host's files, which no call of the host crosses: a write that fails
// halfway through a table, or a full disk, can be made nowhere else. A test
// sets them on the disk it runs (Disco::fallos); they are no option of a
// machine's run.
struct FallosDisco {
    int lectura = 0;    // a read of a file
    int escritura = 0;  // a write to a file
    int sincronia = 0;  // waiting for the disk to hold what was written
    int error = 5;      // the errno of a fault (EIO)
    long limite = 0;    // the host's file-size limit in bytes, as prlimit --fsize; 0 = none
};

// DOS-style wildcard match ('*' any run, '?' one character), without regard to case.
bool coincide_patron(std::string_view nombre, std::string_view patron);

// Opens an existing regular file with open(2)'s `banderas`, never blocking on
// a pipe or a device: -1 (errno EISDIR for a folder, EINVAL for anything not a
// regular file) when it is none. The descriptor is the caller's to close.
int abrir_regular(const std::filesystem::path& ruta, int banderas);

// Files are replaced whole, never written in place nor through a link: the
// new one is made beside its place under a hidden name, written, and put in
// place with one rename (or, exclusive, only when the name is free).
//
// Makes the new file beside `destino`: ".NAME.nuevo-PID-N", of this process's
// own, created exclusively with open(2)'s `banderas`. Its descriptor (-1 and
// errno when none can be made), its path in `oculto`.
int crear_al_lado(const std::filesystem::path& destino, std::filesystem::path& oculto,
                  int banderas = O_WRONLY);
// Puts the new file `nuevo` in place at `destino`. Exclusive: only when no
// file has that name (errno EEXIST when one has).
bool poner_en_su_sitio(const std::filesystem::path& nuevo, const std::filesystem::path& destino,
                       bool exclusivo);
// Writes all of `datos` to `fd`, going on after a short write; false and errno
// (EIO when the file takes nothing) when it stops.
bool escribir_todo(int fd, std::span<const std::uint8_t> datos);

class Disco {
  public:
    explicit Disco(std::filesystem::path carpeta = ".");
    ~Disco();
    Disco(const Disco&) = delete;
    Disco& operator=(const Disco&) = delete;

    const std::filesystem::path& carpeta() const { return carpeta_; }

    // A plain name of the folder: not empty, no drive, no folder, not "." or
    // "..", no name starting with a dot (the disk's own hidden files).
    static bool nombre_llano(std::string_view nombre);

    // The host path of what `nombre` finds: the entry of that exact name,
    // else the first, in the order of their names, whose name is the same
    // without regard to the case of its letters. Nullopt when nothing is found
    // or the name is not plain.
    std::optional<std::filesystem::path> buscar(std::string_view nombre) const;
    bool existe(std::string_view nombre) const { return buscar(nombre).has_value(); }
    // Whether what `nombre` finds is a symbolic link (the disk never writes
    // through one).
    bool enlace(std::string_view nombre) const;

    // The names of the folder's regular files that match the DOS pattern
    // `patron` ('*' any run, '?' one character) without regard to case,
    // sorted without regard to case.
    std::vector<std::string> listar(std::string_view patron) const;

    // Opens a file as a stream, in one of C's binary modes:
    //   "rb"   read an existing file;
    //   "r+b"  read and update an existing file, refused for a file marked
    //          read-only (no write permission at all), whoever runs the
    //          machine: the first write copies the file beside under a
    //          hidden name and the stream goes on in the copy, which takes
    //          the file's place at the close (under the lock of bloquear);
    //          the file in place is never written, so it is the old one or
    //          the new one whole, never a mix;
    //   "wb"   write the file whole: an existing one is written beside,
    //          under its lock, and takes its place at the close, with its
    //          permissions; a missing one is written beside and put in place
    //          at the close;
    //   "wbx"  as "wb" for a missing file only: the close puts it in place
    //          only when no file has taken the name meanwhile (errno EEXIST).
    // A file beside that a write or the close failed on never appears. A
    // file that is written ("r+b", "wb") is never reached through a symbolic
    // link (ELOOP). Writing beside removes first the hidden files that
    // writers now dead (or a day ago) left there. Null when the file cannot
    // be opened; errno says why (EINVAL for anything that is not a regular
    // file).
    std::FILE* abrir(std::string_view nombre, std::string_view modo);

    // The whole of a regular file of at most `maximo` bytes; nullopt (errno
    // set) when it cannot be read whole or is bigger (EFBIG).
    std::optional<std::vector<std::uint8_t>> leer(std::string_view nombre, std::size_t maximo);

    // Takes the exclusive lock of an open file of this disk, held until the
    // stream is closed. While another holder keeps it, waits through
    // `esperar` for at most `espera_maxima_ms`; false (EWOULDBLOCK) then.
    // When the holder put a new file in its place meanwhile, that one is
    // opened and locked: what is read next is the file as it is now.
    bool bloquear(std::FILE* pf);
    // Writes out what the stream holds and waits until the disk has it.
    bool asegurar(std::FILE* pf);

    // How the disk lets time pass while it waits for a lock, in milliseconds.
    // The machine keeps its window alive meanwhile; alone, the disk sleeps.
    std::function<void(int)> esperar;
    int espera_maxima_ms = 5000;
    // A folder that other copies of the machine hold copies of (a browser
    // keeps one for each of its pages) is shared through these, when set.
    // bloquear takes the lock the copies share and brings this copy up to
    // date from where they keep it (false when that cannot be done: the lock
    // fails, and the lock goes at once). The close of the locked stream, once its new file is in
    // place, hands the copy back with `bien` (nothing failed) and lets that lock go; false when it
    // could not be handed back: the close fails.
    std::function<bool()> tomar_comun;
    std::function<bool(bool bien)> soltar_comun;
    FallosDisco fallos;

    struct Abierto;  // an open stream's state

  private:
    friend struct Abierto;
    bool falla(int& cuenta, int en);
    // Locks the file in place of `a` open at `fd`, opening it again when a
    // new file has taken its place meanwhile.
    bool bloquear_fd(Abierto& a, int& fd);
    // Starts a file beside `nombre` under a hidden name of this process.
    int crear_oculto(const std::string& nombre, std::filesystem::path& oculto);
    // Removes the hidden files beside `nombre` that writers gone left behind.
    void limpiar(const std::string& nombre);

    std::filesystem::path carpeta_;
    std::map<std::FILE*, Abierto*> abiertos_;
    int lecturas_ = 0, escrituras_ = 0, sincronias_ = 0;
};

}  // namespace plataforma
