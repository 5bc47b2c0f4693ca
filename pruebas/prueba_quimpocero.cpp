// The reset utility, run as the program it is, in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <pty.h>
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

// Runs the utility in `carpeta` with its output and its errors going to files.
Salida corre(const fs::path& carpeta) {
    const auto fuera = carpeta.parent_path() / (carpeta.filename().string() + ".salida");
    const auto err = carpeta.parent_path() / (carpeta.filename().string() + ".errores");
    const auto prog = utilidad();
    const pid_t pid = fork();
    if (pid == 0) {
        const int a = ::open(fuera.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int b = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (a < 0 || b < 0 || ::chdir(carpeta.c_str()) != 0) _exit(127);
        ::dup2(a, 1);
        ::dup2(b, 2);
        ::execl(prog.c_str(), "quimpocero", static_cast<char*>(nullptr));
        _exit(127);
    }
    Salida s;
    int st = 0;
    ::waitpid(pid, &st, 0);
    s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    s.salida = lee(fuera);
    s.errores = lee(err);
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

TEST_F(Quimpocero, SinPoderEscribirDiceUnaLineaYSaleConUno) {
    struct Caso {
        const char* caso;
        void (*prepara)(const fs::path&);
    };
    const Caso casos[] = {
        {"a folder of that name",
         [](const fs::path& c) { fs::create_directory(c / "marcador.dat"); }},
        {"a full disk",
         [](const fs::path& c) { fs::create_symlink("/dev/full", c / "marcador.dat"); }},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const auto c = banco::carpeta_temporal("quimpocero-error");
        k.prepara(c);
        const auto s = corre(c);
        EXPECT_EQ(s.estado, 1);
        ASSERT_FALSE(s.errores.empty());
        EXPECT_EQ(s.errores.find('\n'), s.errores.size() - 1) << s.errores;
        EXPECT_NE(s.errores.find("marcador.dat"), std::string::npos) << s.errores;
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
    EXPECT_TRUE(visto.ends_with("(s/N) \x1b[H\x1b[2J")) << visto;
    EXPECT_EQ(lee(c / "marcador.dat"), reset());
}

}  // namespace
