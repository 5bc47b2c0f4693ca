// The machine's disk: names as DOS finds them, the modes of a file, the lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/maquina/disco.hpp"
#include "pruebas/banco/banco.hpp"

namespace {

namespace fs = std::filesystem;

void escribe(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> nombres(const fs::path& carpeta) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename());
    std::sort(r.begin(), r.end());
    return r;
}

TEST(Disco, LosNombresComoLosEncuentraDos) {
    struct Caso {
        const char* caso;
        std::vector<std::string> hay;      // files in the folder
        const char* nombre;                // what is looked for
        std::optional<std::string> halla;  // the file it finds
    };
    const Caso casos[] = {
        {"the exact name", {"marcador.dat"}, "marcador.dat", "marcador.dat"},
        {"capitals on the disk", {"MARCADOR.DAT"}, "marcador.dat", "MARCADOR.DAT"},
        {"capitals in the name", {"leeme.doc"}, "LEEME.DOC", "leeme.doc"},
        {"the exact one before another case",
         {"MARCADOR.DAT", "marcador.dat"},
         "marcador.dat",
         "marcador.dat"},
        {"several cases: the first by name",
         {"Marcador.dat", "MARCADOR.DAT"},
         "marcador.DAT",
         "MARCADOR.DAT"},
        {"only ASCII letters fold", {"\xc3\x91u.doc"}, "\xc3\xb1u.doc", std::nullopt},
        {"nothing by that name", {"otro.dat"}, "marcador.dat", std::nullopt},
        {"a way up", {}, "../marcador.dat", std::nullopt},
        {"a folder", {}, "sub/marcador.dat", std::nullopt},
        {"a full path", {}, "/etc/passwd", std::nullopt},
        {"a DOS folder", {}, "sub\\marcador.dat", std::nullopt},
        {"a drive", {}, "c:marcador.dat", std::nullopt},
        {"the disk's own hidden files", {".marcador.dat"}, ".marcador.dat", std::nullopt},
        {"empty", {}, "", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto carpeta = banco::carpeta_temporal("nombres");
        fs::create_directory(carpeta / "sub");
        escribe(carpeta / "sub" / "marcador.dat", "x");
        for (const auto& n : c.hay) escribe(carpeta / n, n);
        plataforma::Disco d(carpeta);
        const auto r = d.buscar(c.nombre);
        EXPECT_EQ(r ? std::optional<std::string>(r->filename()) : std::nullopt, c.halla);
        std::FILE* pf = d.abrir(c.nombre, "rb");
        EXPECT_EQ(pf != nullptr, c.halla.has_value());
        if (pf) {
            char b[64] = {};
            EXPECT_EQ(std::string(b, std::fread(b, 1, sizeof b, pf)), *c.halla);
            std::fclose(pf);
        }
    }
}

TEST(Disco, ListaLosArchivosDelPatronSinImportarLaCaja) {
    const auto carpeta = banco::carpeta_temporal("lista");
    for (const char* n : {"b.FON", "a.fon", "C.Fon", "d.fnt", ".e.fon"}) escribe(carpeta / n, n);
    fs::create_directory(carpeta / "f.fon");
    fs::create_symlink("/dev/zero", carpeta / "g.fon");
    plataforma::Disco d(carpeta);
    EXPECT_EQ(d.listar("*.fon"), (std::vector<std::string>{"a.fon", "b.FON", "C.Fon"}));
}

TEST(Disco, LosModos) {
    const auto carpeta = banco::carpeta_temporal("modos");
    plataforma::Disco d(carpeta);
    // Only C's binary modes that the programs use.
    for (const char* m : {"r", "w", "a", "ab", "r+", "rb+", "w+b", ""}) {
        errno = 0;
        EXPECT_EQ(d.abrir("x.dat", m), nullptr) << m;
        EXPECT_EQ(errno, EINVAL) << m;
    }
    // "wb" on a missing file: it appears at the close, whole.
    std::FILE* pf = d.abrir("NUEVO.DAT", "wb");
    ASSERT_NE(pf, nullptr);
    std::fputs("hola", pf);
    ASSERT_TRUE(d.asegurar(pf));
    EXPECT_EQ(nombres(carpeta).size(), 1u);  // only the hidden new one so far
    EXPECT_FALSE(fs::exists(carpeta / "NUEVO.DAT"));
    EXPECT_EQ(std::fclose(pf), 0);
    EXPECT_EQ(nombres(carpeta), std::vector<std::string>{"NUEVO.DAT"});
    EXPECT_EQ(lee(carpeta / "NUEVO.DAT"), "hola");
    // "wb" over it, by another case: rewritten in place and cut at its end.
    escribe(carpeta / "NUEVO.DAT", "un texto largo");
    pf = d.abrir("nuevo.dat", "wb");
    ASSERT_NE(pf, nullptr);
    std::fputs("corto", pf);
    EXPECT_EQ(std::fclose(pf), 0);
    EXPECT_EQ(nombres(carpeta), std::vector<std::string>{"NUEVO.DAT"});
    EXPECT_EQ(lee(carpeta / "NUEVO.DAT"), "corto");
    // "wbx" never takes the place of a file.
    errno = 0;
    EXPECT_EQ(d.abrir("Nuevo.Dat", "wbx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    pf = d.abrir("otro.dat", "wbx");
    ASSERT_NE(pf, nullptr);
    std::fputs("mio", pf);
    escribe(carpeta / "otro.dat", "suyo");  // another program was quicker
    errno = 0;
    EXPECT_NE(std::fclose(pf), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(lee(carpeta / "otro.dat"), "suyo");
    EXPECT_EQ(nombres(carpeta), (std::vector<std::string>{"NUEVO.DAT", "otro.dat"}));
    // "r+b" reads and writes in place.
    pf = d.abrir("NUEVO.DAT", "r+b");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(std::fgetc(pf), 'c');
    std::fseek(pf, 0, SEEK_SET);
    std::fputc('C', pf);
    EXPECT_EQ(std::fclose(pf), 0);
    EXPECT_EQ(lee(carpeta / "NUEVO.DAT"), "Corto");
    // A file too big to read whole.
    errno = 0;
    EXPECT_FALSE(d.leer("NUEVO.DAT", 4).has_value());
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(d.leer("nuevo.dat", 5), (std::vector<std::uint8_t>{'C', 'o', 'r', 't', 'o'}));
}

TEST(Disco, ElCandadoEsperaAlOtroYSeRindeAlFin) {
    const auto carpeta = banco::carpeta_temporal("candado");
    escribe(carpeta / "marcador.dat", "tabla");
    const int otro = ::open((carpeta / "marcador.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(otro, LOCK_EX | LOCK_NB), 0);
    plataforma::Disco d(carpeta);
    int esperado = 0, veces = 0;
    d.esperar = [&](int ms) {
        esperado += ms;
        ++veces;
    };
    // The other holder never lets go: the disk gives up after its bound.
    std::FILE* pf = d.abrir("marcador.dat", "r+b");
    ASSERT_NE(pf, nullptr);
    EXPECT_FALSE(d.bloquear(pf));
    EXPECT_EQ(esperado, d.espera_maxima_ms);
    // It lets go while the disk waits: the lock is taken.
    veces = 0;
    d.esperar = [&](int) {
        if (++veces == 3) ::flock(otro, LOCK_UN);
    };
    EXPECT_TRUE(d.bloquear(pf));
    EXPECT_EQ(veces, 3);
    EXPECT_NE(::flock(otro, LOCK_EX | LOCK_NB), 0);  // held by the disk now
    std::fclose(pf);
    EXPECT_EQ(::flock(otro, LOCK_EX | LOCK_NB), 0);  // the close let it go
    ::close(otro);
    // "wb" over an existing file waits for the lock too.
    const int tercero = ::open((carpeta / "marcador.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(tercero, LOCK_EX | LOCK_NB), 0);
    d.esperar = [](int) {};
    errno = 0;
    EXPECT_EQ(d.abrir("marcador.dat", "wb"), nullptr);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(lee(carpeta / "marcador.dat"), "tabla");
    ::close(tercero);
}

// An update never writes the file in place: a copy beside takes its place
// whole at the close, or nothing changes.
TEST(Disco, UnaActualizacionTomaElSitioEnteraONada) {
    struct Caso {
        const char* caso;
        const char* modo;
        plataforma::FallosDisco fallos;
        bool bien;            // the close says it was written
        std::string despues;  // the file afterwards
    };
    const Caso casos[] = {
        {"r+b: the bytes beyond what is written stay", "r+b", {}, true, "TABLA de mas"},
        {"r+b under a file-size limit that stops the write short",
         "r+b",
         {.limite = 3},
         false,
         "tabla de mas"},
        {"r+b and a write error", "r+b", {.escritura = 1}, false, "tabla de mas"},
        {"wb: the file is what was written", "wb", {}, true, "TABLA"},
        {"wb under a file-size limit that stops the write short",
         "wb",
         {.limite = 3},
         false,
         "tabla de mas"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const auto carpeta = banco::carpeta_temporal("actualizacion");
        escribe(carpeta / "MARCADOR.DAT", "tabla de mas");
        ::chmod((carpeta / "MARCADOR.DAT").c_str(), 0640);
        const int viejo = ::open((carpeta / "MARCADOR.DAT").c_str(), O_RDONLY | O_CLOEXEC);
        plataforma::Disco d(carpeta);
        d.fallos = k.fallos;
        std::FILE* pf = d.abrir("marcador.dat", k.modo);
        ASSERT_NE(pf, nullptr);
        ASSERT_TRUE(d.bloquear(pf));
        std::fputs("TABLA", pf);
        std::fflush(pf);
        EXPECT_EQ(lee(carpeta / "MARCADOR.DAT"), "tabla de mas");  // untouched until the close
        EXPECT_EQ(std::fclose(pf) == 0, k.bien);
        EXPECT_EQ(lee(carpeta / "MARCADOR.DAT"), k.despues);
        EXPECT_EQ(nombres(carpeta), std::vector<std::string>{"MARCADOR.DAT"});
        struct stat st;
        ASSERT_EQ(::stat((carpeta / "MARCADOR.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Whoever had the old file open still reads it whole.
        char b[16] = {};
        EXPECT_EQ(::pread(viejo, b, sizeof b, 0), 12);
        EXPECT_EQ(std::string(b), "tabla de mas");
        ::close(viejo);
    }
}

// Two programs update one file: the one that waited for the lock reads the
// file the other put in place, not the one it had opened.
TEST(Disco, QuienEsperaElCandadoLeeLaTablaNueva) {
    const auto carpeta = banco::carpeta_temporal("candado-nuevo");
    escribe(carpeta / "marcador.dat", "uno");
    plataforma::Disco a(carpeta), b(carpeta);
    std::FILE* pa = a.abrir("marcador.dat", "r+b");
    std::FILE* pb = b.abrir("marcador.dat", "r+b");
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    ASSERT_TRUE(a.bloquear(pa));
    b.esperar = [&](int) {
        if (pa == nullptr) return;
        std::fputs("dos", pa);
        EXPECT_EQ(std::fclose(pa), 0);
        pa = nullptr;
    };
    ASSERT_TRUE(b.bloquear(pb));
    EXPECT_EQ(pa, nullptr);
    std::fseek(pb, 0, SEEK_SET);
    char leido[8] = {};
    EXPECT_EQ(std::fread(leido, 1, sizeof leido, pb), 3u);
    EXPECT_EQ(std::string(leido), "dos");
    std::fseek(pb, 0, SEEK_SET);
    std::fputs("tres", pb);
    EXPECT_EQ(std::fclose(pb), 0);
    EXPECT_EQ(lee(carpeta / "marcador.dat"), "tres");
}

// A folder shared with other copies (a browser's tabs): the lock of the
// copies is taken before the file's, and the folder brought up to date then,
// so what is read under the lock is what another copy kept meanwhile; the
// close hands the folder back once the new file is in place, and lets the
// lock go. Either step failing fails the update.
TEST(Disco, UnaCarpetaCompartidaSeTraeYSeDevuelveBajoSuCandado) {
    struct Caso {
        bool trae, devuelve;   // whether the copies' store answers
        bool bloquea, cierra;  // what bloquear and fclose give
        const char* queda;     // the file after the close
        const char* devuelto;  // what was handed back ("" when nothing)
    };
    for (const Caso c :
         {Caso{true, true, true, true, "tres", "tres"}, Caso{false, true, false, true, "uno", ""},
          Caso{true, false, true, false, "tres", ""}}) {
        SCOPED_TRACE(std::string(c.trae ? "trae" : "no trae") + (c.devuelve ? " devuelve" : ""));
        const auto carpeta = banco::carpeta_temporal("compartida");
        escribe(carpeta / "marcador.dat", "uno");
        plataforma::Disco d(carpeta);
        int tomados = 0, soltados = 0;
        std::string devuelto;
        d.tomar_comun = [&] {
            ++tomados;
            // Another copy kept its table meanwhile: it is brought in.
            if (c.trae) escribe(carpeta / "marcador.dat", "dos");
            return c.trae;
        };
        d.soltar_comun = [&](bool bien) {
            ++soltados;
            if (bien && c.devuelve) devuelto = lee(carpeta / "marcador.dat");
            return c.devuelve;
        };
        std::FILE* pf = d.abrir("marcador.dat", "r+b");
        ASSERT_NE(pf, nullptr);
        EXPECT_EQ(tomados, 0);  // opening alone shares nothing
        EXPECT_EQ(d.bloquear(pf), c.bloquea);
        EXPECT_EQ(tomados, 1);
        if (c.bloquea) {
            char leido[8] = {};
            std::fseek(pf, 0, SEEK_SET);
            EXPECT_EQ(std::fread(leido, 1, sizeof leido, pf), 3u);
            EXPECT_EQ(std::string(leido), "dos");
            std::fseek(pf, 0, SEEK_SET);
            std::fputs("tres", pf);
        }
        EXPECT_EQ(soltados, c.bloquea ? 0 : 1);  // a lock not had is let go at once
        EXPECT_EQ(std::fclose(pf) == 0, c.cierra);
        EXPECT_EQ(soltados, 1);
        EXPECT_EQ(lee(carpeta / "marcador.dat"), c.queda);
        EXPECT_EQ(devuelto, c.devuelto);
    }
}

// A file that is written is never reached through a link, whatever the case
// of its name; reading it still is.
TEST(Disco, NuncaEscribeAtravesDeUnEnlace) {
    const auto carpeta = banco::carpeta_temporal("enlace");
    const auto fuera = carpeta.parent_path() / (carpeta.filename().string() + ".fuera");
    escribe(fuera, "un texto mio");
    for (const char* nombre : {"marcador.dat", "MARCADOR.DAT"}) {
        SCOPED_TRACE(nombre);
        fs::remove(carpeta / "marcador.dat");
        fs::remove(carpeta / "MARCADOR.DAT");
        fs::create_symlink(fuera, carpeta / nombre);
        plataforma::Disco d(carpeta);
        EXPECT_TRUE(d.enlace("marcador.dat"));
        for (const char* modo : {"r+b", "wb"}) {
            errno = 0;
            EXPECT_EQ(d.abrir("marcador.dat", modo), nullptr) << modo;
            EXPECT_EQ(errno, ELOOP) << modo;
        }
        EXPECT_EQ(lee(fuera), "un texto mio");
        EXPECT_EQ(nombres(carpeta), std::vector<std::string>{nombre});
    }
    escribe(carpeta / "otro.dat", "x");
    EXPECT_FALSE(plataforma::Disco(carpeta).enlace("otro.dat"));
    fs::remove(fuera);
}

// What a killed writer left beside the file goes when the file is next
// written; what a live one is writing stays.
TEST(Disco, LoQueDejoUnEscritorMuertoSeBorra) {
    const pid_t muerto = fork();
    if (muerto == 0) _exit(0);
    ASSERT_GT(muerto, 0);
    ::waitpid(muerto, nullptr, 0);
    const std::string vivo = ".marcador.dat.nuevo-1-0";  // the first process never dies
    const std::string mio = ".marcador.dat.nuevo-" + std::to_string(::getpid()) + "-7";
    const std::string viejo = ".MARCADOR.DAT.nuevo-1-3";  // a live pid, but two days old
    const std::string de_otro = ".otro.dat.nuevo-" + std::to_string(muerto) + "-0";
    for (const char* modo : {"r+b", "wb", "wbx"}) {
        SCOPED_TRACE(modo);
        const auto carpeta = banco::carpeta_temporal("oculto");
        if (std::string(modo) != "wbx") escribe(carpeta / "marcador.dat", "tabla");
        const std::string muertos[] = {".marcador.dat.nuevo-" + std::to_string(muerto) + "-0",
                                       ".Marcador.Dat.nuevo-" + std::to_string(muerto) + "-12"};
        for (const auto& n : muertos) escribe(carpeta / n, "resto");
        for (const auto& n : {vivo, mio, viejo, de_otro}) escribe(carpeta / n, "resto");
        const timespec hace[2] = {{std::time(nullptr) - 2 * 24 * 3600, 0},
                                  {std::time(nullptr) - 2 * 24 * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (carpeta / viejo).c_str(), hace, 0), 0);
        plataforma::Disco d(carpeta);
        std::FILE* pf = d.abrir("marcador.dat", modo);
        ASSERT_NE(pf, nullptr);
        std::fputs("TABLA", pf);
        EXPECT_EQ(std::fclose(pf), 0);
        EXPECT_EQ(lee(carpeta / "marcador.dat"), "TABLA");
        auto quedan = std::vector<std::string>{de_otro, mio, vivo, "marcador.dat"};
        std::sort(quedan.begin(), quedan.end());
        EXPECT_EQ(nombres(carpeta), quedan);
    }
}

}  // namespace
