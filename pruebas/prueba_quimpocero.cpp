// The reset utility, run as the program it is, in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pruebas/banco/banco.hpp"

namespace {

namespace fs = std::filesystem;

// The tests run in the build's pruebas folder; the utility is built beside it.
fs::path utilidad() {
    return fs::absolute(fs::current_path() / ".." / "quimpocero");
}

std::string lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Salida {
    int estado = -1;
    std::string salida, errores;
};

// Runs the utility in `carpeta` with its output and its errors going to files;
// `limite`: under a file-size limit of that many bytes (prlimit --fsize);
// negative: none.
Salida corre(const fs::path& carpeta, long limite = -1) {
    const auto fuera = carpeta.parent_path() / (carpeta.filename().string() + ".salida");
    const auto prog = utilidad();
    // The errors come through a pipe, which no file-size limit cuts short.
    int tubo[2];
    if (::pipe(tubo) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int a = ::open(fuera.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (a < 0 || ::chdir(carpeta.c_str()) != 0) _exit(127);
        const rlimit tope{rlim_t(limite), rlim_t(limite)};
        if (limite >= 0 && ::setrlimit(RLIMIT_FSIZE, &tope) != 0) _exit(127);
        ::dup2(a, 1);
        ::dup2(tubo[1], 2);
        ::close(tubo[0]);
        ::execl(prog.c_str(), "quimpocero", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(tubo[1]);
    Salida s;
    char b[256];
    for (ssize_t n; (n = ::read(tubo[0], b, sizeof b)) > 0;) s.errores.append(b, std::size_t(n));
    ::close(tubo[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    s.salida = lee(fuera);
    return s;
}

std::string reset() {
    std::string r;
    for (int i = 0; i < 11; ++i) r += std::string("\0\0xxxxxxxxxxxx", 14) + std::string(8, '\0');
    return r;
}

class Quimpocero : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(utilidad())) << "the reset utility is not built at " << utilidad();
    }
};

TEST_F(Quimpocero, SobreUnArchivoMasLargoDejaOnceRegistrosEnBlanco) {
    for (const std::size_t antes : {std::size_t(0), std::size_t(100), std::size_t(5000)}) {
        SCOPED_TRACE(antes);
        const auto c = banco::carpeta_temporal("quimpocero");
        if (antes > 0)
            std::ofstream(c / "marcador.dat", std::ios::binary) << std::string(antes, 'Q');
        const auto s = corre(c);
        EXPECT_EQ(s.estado, 0);
        EXPECT_EQ(lee(c / "marcador.dat"), reset());
        // Its output is not a terminal: nothing at all is written.
        EXPECT_EQ(s.salida, "");
        EXPECT_EQ(s.errores, "");
    }
}

TEST_F(Quimpocero, UnaTablaEnMayusculasEsLaTabla) {
    const auto c = banco::carpeta_temporal("quimpocero-mayusculas");
    std::ofstream(c / "MARCADOR.DAT", std::ios::binary) << std::string(300, 'Q');
    const auto s = corre(c);
    EXPECT_EQ(s.estado, 0);
    EXPECT_EQ(lee(c / "MARCADOR.DAT"), reset());
    EXPECT_FALSE(fs::exists(c / "marcador.dat"));
}

TEST_F(Quimpocero, SinPoderEscribirDiceUnaLineaYSaleConUno) {
    const std::string antes(242, 'Q');
    auto tabla = [&](const fs::path& c) {
        std::ofstream(c / "marcador.dat", std::ios::binary) << antes;
    };
    struct Caso {
        const char* caso;
        std::function<void(const fs::path&)> prepara;
        long limite;                         // a file-size limit in bytes; -1: none
        std::optional<std::string> despues;  // the table afterwards; nullopt: no file
        const char* por_que;                 // the cause the line gives, in Spanish
    };
    const Caso casos[] = {
        {"a folder of that name",
         [](const fs::path& c) { fs::create_directory(c / "marcador.dat"); }, -1, std::nullopt,
         "es una carpeta"},
        {"a full disk",
         [](const fs::path& c) { fs::create_symlink("/dev/full", c / "marcador.dat"); }, -1,
         std::nullopt, "argumento no válido"},
        {"a named pipe, refused without waiting for a reader",
         [](const fs::path& c) { ASSERT_EQ(::mkfifo((c / "marcador.dat").c_str(), 0666), 0); }, -1,
         std::nullopt, "argumento no válido"},
        {"a table marked read-only",
         [&](const fs::path& c) {
             tabla(c);
             fs::permissions(c / "marcador.dat", fs::perms::owner_read);
         },
         -1, antes, "permiso denegado"},
        {"a file-size limit and no table: none is left", [](const fs::path&) {}, 0, std::nullopt,
         "el archivo es demasiado grande"},
        {"a file-size limit over a table: it stays", tabla, 0, antes,
         "el archivo es demasiado grande"},
        {"a limit of 100 bytes stops the writing short: the table stays whole", tabla, 100, antes,
         "el archivo es demasiado grande"},
        {"a link to a text file outside the folder: never written",
         [](const fs::path& c) {
             const auto fuera = c.parent_path() / (c.filename().string() + ".fuera");
             std::ofstream(fuera, std::ios::binary) << "un texto mio";
             fs::create_symlink(fuera, c / "marcador.dat");
         },
         -1, "un texto mio", "demasiados enlaces simbólicos"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const auto c = banco::carpeta_temporal("quimpocero-error");
        k.prepara(c);
        const auto s = corre(c, k.limite);
        std::optional<std::string> hay;
        if (fs::is_regular_file(c / "marcador.dat")) hay = lee(c / "marcador.dat");
        EXPECT_EQ(hay, k.despues);
        // Nothing else is left beside it.
        for (const auto& d : fs::directory_iterator(c))
            EXPECT_EQ(d.path().filename(), "marcador.dat");
        EXPECT_EQ(s.estado, 1);
        ASSERT_FALSE(s.errores.empty());
        EXPECT_EQ(s.errores.find('\n'), s.errores.size() - 1) << s.errores;
        EXPECT_NE(s.errores.find("marcador.dat"), std::string::npos) << s.errores;
        EXPECT_TRUE(s.errores.ends_with(std::string(k.por_que) + "\n")) << s.errores;
        EXPECT_EQ(s.salida, "");
    }
}

// In a terminal it asks first (pruebas/prueba_quimpocero_seguro.cpp); told
// to go on, it clears the screen and writes the table.
TEST_F(Quimpocero, EnUnTerminalBorraLaPantalla) {
    const auto c = banco::carpeta_temporal("quimpocero-terminal");
    const auto prog = utilidad();
    int maestro = -1;
    const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(c.c_str()) != 0) _exit(127);
        ::execl(prog.c_str(), "quimpocero", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_EQ(::write(maestro, "s\n", 2), 2);
    std::string visto;
    char b[256];
    for (;;) {
        const ssize_t n = ::read(maestro, b, sizeof b);
        if (n <= 0) break;  // EIO once the utility has gone
        visto.append(b, std::size_t(n));
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(maestro);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    // The answer's echo may come before the question or after it.
    EXPECT_NE(visto.find("(s/N) "), std::string::npos) << visto;
    EXPECT_TRUE(visto.ends_with("\x1b[H\x1b[2J")) << visto;
    EXPECT_EQ(lee(c / "marcador.dat"), reset());
}

}  // namespace
