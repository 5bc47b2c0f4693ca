// The reset utility is a program on the PATH: only what it was asked for, in
// the words it was asked, empties the champions. Everything else leaves the
// file byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pruebas/banco/banco.hpp"

namespace {

namespace fs = std::filesystem;

std::string lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string en_blanco() {
    std::string r;
    for (int i = 0; i < 11; ++i) r += std::string("\0\0xxxxxxxxxxxx", 14) + std::string(8, '\0');
    return r;
}

struct Salida {
    int estado = -1;
    std::string visto;  // all it wrote to the terminal (its output and its errors)
};

// Runs the utility in `carpeta` on a terminal of its own, `respuesta` typed at
// that terminal from the start; with `terminal` false its input is /dev/null.
Salida corre(const fs::path& carpeta, const std::vector<const char*>& argumentos,
             const std::string& respuesta, bool terminal) {
    const auto prog = fs::absolute(fs::current_path() / ".." / "quimpocero");
    int maestro = -1;
    const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(carpeta.c_str()) != 0) _exit(127);
        if (!terminal) {
            const int nada = ::open("/dev/null", O_RDONLY);
            if (nada < 0) _exit(127);
            ::dup2(nada, 0);
        }
        std::vector<char*> argv{const_cast<char*>("quimpocero")};
        for (const char* a : argumentos) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        _exit(127);
    }
    Salida s;
    if (pid < 0) return s;
    if (!respuesta.empty() && ::write(maestro, respuesta.data(), respuesta.size()) < 0) return s;
    char b[256];
    for (;;) {
        const ssize_t n = ::read(maestro, b, sizeof b);
        if (n <= 0) break;  // EIO once the utility has gone
        s.visto.append(b, std::size_t(n));
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(maestro);
    s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

TEST(QuimpoceroSeguro, SoloVaciaCuandoSeLePide) {
    struct Caso {
        const char* que;
        std::vector<const char*> argumentos;
        const char* respuesta;  // typed at its terminal
        bool terminal;          // its input is the terminal
        int estado;
        bool vacia;        // the table is emptied; else it stays byte for byte
        const char* dice;  // a piece of what it wrote
    };
    const Caso casos[] = {
        {"help", {"--help"}, "", true, 0, false, "Uso: quimpocero [--si]"},
        {"help with its input elsewhere", {"--help"}, "", false, 0, false, "--version"},
        {"help after --si", {"--si", "--help"}, "", true, 0, false, "Uso: quimpocero"},
        {"version", {"--version"}, "", true, 0, false, "quimpocero (TIROMETRO) " QUIMPO_VERSION},
        {"an unknown option",
         {"--borrar"},
         "",
         false,
         2,
         false,
         "quimpocero: opción desconocida: \"--borrar\""},
        {"a word meant for another program", {"-rf"}, "", false, 2, false, "opción desconocida"},
        {"an argument", {"marcador.dat"}, "", false, 2, false, "argumento de más"},
        {"an unknown option with --si", {"--si", "--todo"}, "", false, 2, false, "Uso: quimpocero"},
        // The launcher's check: what it would do, without asking or emptying.
        {"checked: it would empty", {"--solo-comprobar", "--si"}, "", true, 0, false, "vaciar"},
        {"checked at a terminal: not asked", {"--solo-comprobar"}, "", true, 0, false, "vaciar"},
        {"checked: help", {"--solo-comprobar", "--help"}, "", true, 0, false, "ayuda"},
        {"checked: a mistake",
         {"--solo-comprobar", "--todo"},
         "",
         true,
         2,
         false,
         "opción desconocida: \"--todo\""},
        {"declined", {}, "n\n", true, 1, false, "no se ha tocado nada"},
        {"just Enter declines", {}, "\n", true, 1, false, "(s/N)"},
        {"end of input declines", {}, "\x04", true, 1, false, "no se ha tocado nada"},
        {"another word declines", {}, "vale\n", true, 1, false, "no se ha tocado nada"},
        {"s goes on", {}, "s\n", true, 0, true, "/marcador.dat."},
        {"sí goes on", {}, "sí\n", true, 0, true, "¿Seguir? (s/N)"},
        {"--si asks nothing", {"--si"}, "", true, 0, true, ""},
        {"input that is not a terminal asks nothing", {}, "", false, 0, true, ""},
    };
    const std::string antes = "campeones de antes: no son once registros en blanco";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const auto carpeta = banco::carpeta_temporal("seguro");
        std::ofstream(carpeta / "marcador.dat", std::ios::binary) << antes;
        const Salida s = corre(carpeta, c.argumentos, c.respuesta, c.terminal);
        EXPECT_EQ(s.estado, c.estado) << s.visto;
        EXPECT_EQ(lee(carpeta / "marcador.dat"), c.vacia ? en_blanco() : antes);
        EXPECT_NE(s.visto.find(c.dice), std::string::npos) << s.visto;
        // The question names the file by its whole path.
        if (s.visto.find("(s/N)") != std::string::npos) {
            EXPECT_NE(s.visto.find((carpeta / "marcador.dat").string()), std::string::npos)
                << s.visto;
        }
        // It asks only at a terminal, and only when it would go on to empty.
        const bool pregunta = c.terminal && c.argumentos.empty();
        EXPECT_EQ(s.visto.find("(s/N)") != std::string::npos, pregunta) << s.visto;
        EXPECT_EQ(std::distance(fs::directory_iterator(carpeta), fs::directory_iterator()), 1);
    }
}

}  // namespace
