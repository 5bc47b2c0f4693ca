// The high-score update, the name entry and the champions list, run on the
// bench against real files of champions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/maquina/video.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/grafico.hpp"
#include "quimpo/marcador.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

// ---- files of champions, byte by byte ----------------------------------------

// A name field: the name, its zero byte, then `cola` (what the bytes after the
// terminator hold), filled with zero bytes to 20.
std::string campo(std::string_view nombre, std::string_view cola = {}) {
    std::string c(nombre);
    c.push_back('\0');
    c += cola;
    c.resize(20, '\0');
    return c;
}

std::string reg(int puntos, const std::string& campo20) {
    std::string r;
    r.push_back(char(puntos & 0xFF));
    r.push_back(char((puntos >> 8) & 0xFF));
    return r + campo20;
}

std::string veces(int n, const std::string& s) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

const std::string blanco = reg(0, campo("xxxxxxxxxxxx"));
const std::string reset = veces(11, blanco);

void escribe(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

std::optional<std::string> lee(const fs::path& p) {
    if (!fs::is_regular_file(p)) return std::nullopt;
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Bytes shown as hex, so that a mismatch can be read.
std::string hex(const std::optional<std::string>& s) {
    if (!s) return "(no file)";
    static const char* d = "0123456789abcdef";
    std::string r;
    for (std::size_t i = 0; i < s->size(); ++i) {
        if (i % 22 == 0) r += "\n";
        const auto b = std::uint8_t((*s)[i]);
        r += d[b >> 4];
        r += d[b & 15];
        r += ' ';
    }
    return r;
}

// ---- matches on the bench ----------------------------------------------------

// One match end: its points, and the lines typed at its name entry (none when
// the score earns no place).
struct Partida {
    std::int16_t puntos;
    std::vector<std::string> lineas;
};

std::vector<Partida> partidas;

// As the match end calls it: the match's 640 x 480 mode still on.
int jugar() {
    quimpo::inicia_marcador();
    for (const auto& p : partidas) {
        quimpo::_setvideomode(18);
        quimpo::marcador(comun::archivo_marcador, p.puntos);
    }
    return 0;
}

// Runs the matches in `carpeta`, a key at each champions list. The name entry
// types each line as one step, and its Enter as a step of its own, so that
// a capture shows the name echoed before it is taken.
banco::Resultado juega(const fs::path& carpeta, std::vector<Partida> ps,
                       std::function<void(plataforma::Maquina&)> en_espera = {},
                       plataforma::FallosDisco fallos = {}) {
    partidas = std::move(ps);
    banco::Guion g;
    for (const auto& p : partidas) {
        for (const auto& l : p.lineas) {
            if (!l.empty()) g.texto(l);
            g.intro();
        }
        g.tecla(' ');
    }
    banco::Opciones o;
    o.maquina.carpeta = carpeta;
    o.fallos_disco = fallos;
    o.en_espera = std::move(en_espera);
    return banco::ejecutar(jugar, g, o);
}

std::string fila(const plataforma::ImagenRgb& p, int f, int largo = 50) {
    return banco::texto_en(p, f, 14, largo);
}

// A row of the list as 50 characters from column 14: a name of at most 12.
std::string arriba(std::string nombre, std::string puntos) {
    nombre.resize(12, ' ');
    std::string r = nombre + " ----------------------  " + puntos;
    r.resize(50, ' ');
    return r;
}

std::string fila_x() {
    return "XXXXXXXXXXXX ----------------------  000" + std::string(10, ' ');
}

// ---- the file after a run of matches ------------------------------------------

struct Secuencia {
    const char* caso;
    std::string antes;
    std::vector<Partida> partidas;
    std::string despues;
};

TEST(Marcador, ArchivoTrasUnaSerieDePartidas) {
    const std::string largo = "abcdefghijklmnopqrs";  // what the field holds of a longer name
    const std::string con_cola = reg(0, campo("xxxxxxxxxxxx", "nopqrs"));
    const std::string tres =
        veces(8, blanco) + reg(30, campo("ana")) + reg(45, campo("bea")) + blanco;
    const std::string llena = veces(10, reg(15, campo("uno", "de antes"))) + blanco;
    const std::vector<Secuencia> casos = {
        {"15 points go to the top",
         reset,
         {{15, {"ana"}}},
         veces(9, blanco) + reg(15, campo("ana", "xxxxxxxx")) + blanco},
        {"0 points stay at the bottom",
         reset,
         {{0, {"cero"}}},
         reg(0, campo("cero", "xxxxxxx")) + veces(10, blanco)},
        {"the next 0 replaces the 0",
         reset,
         {{0, {"cero"}}, {0, {"otro"}}},
         reg(0, campo("otro", "xxxxxxx")) + veces(10, blanco)},
        {"the next score replaces the 0",
         reset,
         {{0, {"cero"}}, {15, {"luis"}}},
         veces(9, blanco) + reg(15, campo("luis", "xxxxxxx")) + blanco},
        {"equal points go below",
         tres,
         {{30, {"cris"}}},
         veces(7, blanco) + reg(30, campo("cris", "xxxxxxx")) +
             reg(30, campo("ana", "\0xxxxxxx"sv)) + reg(45, campo("bea", "\0xxxxxxx"sv)) + blanco},
        {"a score below the lowest changes nothing", llena, {{0, {}}}, llena},
        {"two words: the first is the name, the second is dropped",
         reset,
         {{15, {"ana maria"}}, {30, {"luis"}}},
         veces(8, blanco) + reg(15, campo("ana", "xxxxxxxx")) + reg(30, campo("luis", "xxxxxxx")) +
             blanco},
        {"blank lines before the name",
         reset,
         {{15, {"", "", "   ana"}}},
         veces(9, blanco) + reg(15, campo("ana", "xxxxxxxx")) + blanco},
        {"a long name is cut, its rest dropped, its tail left in the transfer record",
         reset,
         {{15, {"abcdefghijklmnopqrstuvwxyz"}}, {30, {"bea"}}},
         veces(8, con_cola) + reg(15, campo(largo)) + reg(30, campo("bea", "efghijklmnopqrs")) +
             con_cola},
        {"names keep their case",
         reset,
         {{45, {"Abc"}}, {15, {"xYz"}}},
         veces(8, blanco) + reg(15, campo("xYz", "xxxxxxxx")) + reg(45, campo("Abc", "xxxxxxxx")) +
             blanco},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto carpeta = banco::carpeta_temporal("serie");
        escribe(carpeta / "marcador.dat", c.antes);
        auto r = juega(carpeta, c.partidas);
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(r.estado, 0);
        const auto hay = lee(carpeta / "marcador.dat");
        EXPECT_TRUE(hay == c.despues) << "got" << hex(hay) << "\nwanted" << hex(c.despues);
    }
}

// ---- the screens ----------------------------------------------------------------

TEST(Marcador, FilasDeLosCampeones) {
    const auto carpeta = banco::carpeta_temporal("filas");
    escribe(carpeta / "marcador.dat", reset);
    auto r = juega(carpeta, {{45, {"abc"}}, {60, {"abcdefghijklmnopqrs"}}});
    ASSERT_TRUE(r.bien()) << r.error;
    // The first list: abc on top, the blank rows below it, on a screen of 480 rows.
    ASSERT_EQ(r.capturas.size(), 6u);
    const auto& primera = r.capturas[2];
    ASSERT_EQ(primera.alto, 480);
    const std::string abc =
        "ABC         "
        " ----------------------  045";
    ASSERT_EQ(abc.size(), 40u);
    EXPECT_EQ(fila(primera, 7, 41), abc + " ");
    for (int f = 8; f <= 16; ++f) EXPECT_EQ(fila(primera, f), fila_x()) << "row " << f;
    EXPECT_EQ(banco::color_en(primera, 7, 14), plataforma::Video::paleta[2]);
    EXPECT_EQ(banco::color_en(primera, 16, 14), plataforma::Video::paleta[2]);
    EXPECT_EQ(banco::texto_en(primera, 18, 3, 76), std::string(76, ' '));
    // The second: a 19-character name's row is 47 characters long.
    const auto& segunda = r.capturas[5];
    EXPECT_EQ(fila(segunda, 7, 48), "ABCDEFGHIJKLMNOPQRS ----------------------  060 ");
    EXPECT_EQ(fila(segunda, 8, 41), abc + " ");
    // The file keeps the names as they were typed.
    const auto hay = lee(carpeta / "marcador.dat").value_or("");
    EXPECT_NE(hay.find("abc"), std::string::npos);
    EXPECT_EQ(hay.find("ABC"), std::string::npos);
    // Back in the start-up text mode at the end.
    EXPECT_NE(r.final.alto, 480);
}

TEST(Marcador, SinPuestoSoloLaLista) {
    // A table of champions written by hand: mixed case, letters outside a to z,
    // four-digit points, a name with no terminator in its field.
    std::string tabla = reg(15, campo("uno")) +
                        reg(30, campo("\xa4"
                                      "and\xa3")) +
                        reg(45, campo("Pepe"));
    for (int i = 3; i < 9; ++i) tabla += reg(60 + 15 * i, campo("x"));
    tabla += reg(1230, "ABCDEFGHIJKLMNOPQRST") + blanco;
    const auto carpeta = banco::carpeta_temporal("sinpuesto");
    escribe(carpeta / "marcador.dat", tabla);
    auto r = juega(carpeta, {{0, {}}});
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_EQ(r.capturas.size(), 1u);  // no name entry, only the list's key
    const auto& p = r.capturas[0];
    EXPECT_EQ(fila(p, 7), "ABCDEFGHIJKLMNOPQRS ----------------------  1230" + std::string(2, ' '));
    EXPECT_EQ(fila(p, 8), arriba("X", "180"));
    EXPECT_EQ(fila(p, 14), arriba("PEPE", "045"));
    EXPECT_EQ(fila(p, 15), arriba("\xa4"
                                  "AND\xa3",
                                  "030"));  // only a to z change
    EXPECT_EQ(fila(p, 16), arriba("UNO", "015"));
    EXPECT_EQ(lee(carpeta / "marcador.dat"), tabla);
}

// ---- the file's bad states ------------------------------------------------------

struct Estado {
    const char* caso;
    std::function<fs::path(const fs::path&)>
        prepara;  // makes the state; gives the current directory
    std::int16_t puntos;
    const char* nombre;                  // typed when the score earns a place
    std::optional<std::string> despues;  // the file afterwards; nullopt: no file there
    std::string arriba;                  // the top row of the list
    bool aviso;                          // the list says the score was not saved
    // What happens while the player types the name (another copy of the game
    // writing the table, say).
    std::function<void(const fs::path&)> durante = {};
    plataforma::FallosDisco fallos = {};   // faults of the disk
    const char* archivo = "marcador.dat";  // the table's name in the folder, the only file there
};

// A lock on a file held by "another program" for the length of one case.
int candado = -1;

TEST(Marcador, EstadosMalosDelArchivo) {
    const std::string tabla =
        veces(8, reg(15, campo("uno"))) + reg(30, campo("ana")) + reg(45, campo("bea")) + blanco;
    const std::string fresca_ana = veces(9, blanco) + reg(15, campo("ana", "xxxxxxxx")) + blanco;
    const std::string ff = "\xff\xff" + std::string(20, '\xff');
    const std::string basura = veces(11, ff);
    auto con = [](std::string bytes) {
        return [bytes](const fs::path& c) {
            escribe(c / "marcador.dat", bytes);
            return c;
        };
    };
    auto con_nombre = [](std::string nombre, std::string bytes) {
        return [nombre, bytes](const fs::path& c) {
            escribe(c / nombre, bytes);
            return c;
        };
    };
    // The table after cris's 60 points, and after another player's 50 points
    // came first.
    const std::string con_cris =
        veces(7, reg(15, campo("uno", "xxxxxxxx"))) + reg(30, campo("ana", "xxxxxxxx")) +
        reg(45, campo("bea", "xxxxxxxx")) + reg(60, campo("cris", "xxxxxxx")) + blanco;
    const std::string con_dani = veces(7, reg(15, campo("uno"))) + reg(30, campo("ana")) +
                                 reg(45, campo("bea")) + reg(50, campo("dani")) + blanco;
    const std::string con_dani_cris =
        veces(6, reg(15, campo("uno", "xxxxxxxx"))) + reg(30, campo("ana", "xxxxxxxx")) +
        reg(45, campo("bea", "xxxxxxxx")) + reg(50, campo("dani", "xxxxxxx")) +
        reg(60, campo("cris", "xxxxxxx")) + blanco;
    auto enlace_fuera = [](std::string nombre) {
        return [nombre](const fs::path& c) {
            const auto fuera = c.parent_path() / (c.filename().string() + ".fuera");
            escribe(fuera, "un texto mio");
            fs::create_symlink(fuera, c / nombre);
            return c;
        };
    };
    // A process that is gone.
    const pid_t muerto = fork();
    if (muerto == 0) _exit(0);
    ASSERT_GT(muerto, 0);
    ::waitpid(muerto, nullptr, 0);
    auto solo_lectura = [&](const fs::path& c) {
        escribe(c / "marcador.dat", tabla);
        fs::permissions(c / "marcador.dat",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        return c;
    };
    const std::string bea = arriba("BEA", "045"), cris = arriba("CRIS", "060"),
                      ana = arriba("ANA", "015");
    const std::vector<Estado> casos = {
        {"missing: made when the score qualifies", [](const fs::path& c) { return c; }, 15, "ana",
         fresca_ana, ana, false},
        {"missing, and the directory cannot take it",
         [](const fs::path& c) { return c / "no-existe"; }, 15, "ana", std::nullopt, ana, true},
        {"read-only, a qualifying score", solo_lectura, 60, "cris", tabla, cris, true},
        {"read-only, a score with no place", solo_lectura, 0, nullptr, tabla, bea, false},
        {"a folder of that name",
         [](const fs::path& c) {
             fs::create_directory(c / "marcador.dat");
             return c;
         },
         15, "ana", std::nullopt, ana, true},
        {"short: three records and a piece of one",
         con(reg(15, campo("uno")) + reg(30, campo("dos")) + reg(45, campo("bea")) + "\x0f\x00pi"s),
         60, "cris",
         veces(7, reg(0, campo("", "ea"))) + reg(30, campo("dos")) + reg(45, campo("bea")) +
             reg(60, campo("cris")) + reg(0, campo("", "ris")),
         arriba("CRIS", "060"), false},
        {"short, a score with no place", con(reg(15, campo("uno")) + "\x0f\x00pi"s), 0, nullptr,
         reg(15, campo("uno")) + "\x0f\x00pi"s, arriba("", "000"), false},
        {"long: the bytes beyond the table stay", con(tabla + "de mas"), 60, "cris",
         veces(7, reg(15, campo("uno", "xxxxxxxx"))) + reg(30, campo("ana", "xxxxxxxx")) +
             reg(45, campo("bea", "xxxxxxxx")) + reg(60, campo("cris", "xxxxxxx")) + blanco +
             "de mas",
         cris, false},
        {"garbage: no terminator anywhere", con(basura), 0, "ana",
         veces(9, reg(-1, std::string(19, '\xff') + '\0')) +
             reg(0, campo("ana", std::string(15, '\xff'))) +
             reg(-1, std::string(19, '\xff') + '\0'),
         arriba("ANA", "000"), false},
        {"garbage: nothing reaches the lowest", con(veces(11, reg(0x7fff, campo("zz")))), 15,
         nullptr, veces(11, reg(0x7fff, campo("zz"))), arriba("ZZ", "32767"), false},
        // Special files: refused without waiting, shown as a table that
        // cannot be read.
        {"a named pipe",
         [](const fs::path& c) {
             EXPECT_EQ(::mkfifo((c / "marcador.dat").c_str(), 0666), 0);
             return c;
         },
         15, "ana", std::nullopt, ana, true},
        {"a link to a device",
         [](const fs::path& c) {
             fs::create_symlink("/dev/zero", c / "marcador.dat");
             return c;
         },
         15, "ana", std::nullopt, ana, true},
        // A link, whatever the case of its name: what it names is no table of
        // the folder, and is never written.
        {"a link to a text file outside the folder", enlace_fuera("marcador.dat"), 15, "ana",
         "un texto mio", ana, true},
        {"a link in capitals",
         enlace_fuera("MARCADOR.DAT"),
         15,
         "ana",
         "un texto mio",
         ana,
         true,
         {},
         {},
         "MARCADOR.DAT"},
        // The name as a DOS disk gives it: the same file, rewritten.
        {"MARCADOR.DAT in capitals",
         con_nombre("MARCADOR.DAT", tabla),
         60,
         "cris",
         con_cris,
         cris,
         false,
         {},
         {},
         "MARCADOR.DAT"},
        // Faults of the disk.
        {"a read error: what was read is shown, nothing written",
         con(tabla),
         60,
         "cris",
         tabla,
         cris,
         true,
         {},
         {.lectura = 1}},
        {"a write error", con(tabla), 60, "cris", tabla, cris, true, {}, {.escritura = 1}},
        {"a file-size limit stops the update short: the old table stays whole",
         con(tabla),
         60,
         "cris",
         tabla,
         cris,
         true,
         {},
         {.limite = 100}},
        {"a hidden new table left by a killed copy of the game goes",
         [&](const fs::path& c) {
             escribe(c / "marcador.dat", tabla);
             escribe(c / (".marcador.dat.nuevo-" + std::to_string(muerto) + "-0"), "resto");
             return c;
         },
         60, "cris", con_cris, cris, false},
        {"the disk cannot say it holds the table",
         con(tabla),
         60,
         "cris",
         con_cris,
         cris,
         true,
         {},
         {.sincronia = 1}},
        {"missing, and the file-size limit stops the first write: no file at all",
         [](const fs::path& c) { return c; },
         15,
         "ana",
         std::nullopt,
         ana,
         true,
         {},
         {.escritura = 1, .error = EFBIG}},
        // Two players in one folder.
        {"another copy of the game writes a champion during the name entry", con(tabla), 60, "cris",
         con_dani_cris, cris, false,
         [&](const fs::path& c) { escribe(c / "marcador.dat", con_dani); }},
        {"missing, and another copy of the game makes it during the name entry",
         [](const fs::path& c) { return c; }, 60, "cris",
         veces(8, blanco) + reg(45, campo("dani", "xxxxxxx")) + reg(60, campo("cris", "xxxxxxx")) +
             blanco,
         cris, false,
         [](const fs::path& c) {
             escribe(c / "marcador.dat", veces(9, blanco) + reg(45, campo("dani")) + blanco);
         }},
        {"another program keeps the file locked", con(tabla), 60, "cris", tabla, cris, true,
         [](const fs::path& c) {
             candado = ::open((c / "marcador.dat").c_str(), O_RDONLY | O_CLOEXEC);
             EXPECT_EQ(::flock(candado, LOCK_EX | LOCK_NB), 0);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto carpeta = banco::carpeta_temporal("estado");
        const auto actual = c.prepara(carpeta);
        std::vector<Partida> ps = {{c.puntos, {}}};
        if (c.nombre) ps[0].lineas.push_back(c.nombre);
        bool hecho = false;
        auto r = juega(
            actual, ps,
            [&](plataforma::Maquina&) {
                if (c.durante && !std::exchange(hecho, true)) c.durante(actual);
            },
            c.fallos);
        if (candado >= 0) ::close(std::exchange(candado, -1));
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(r.estado, 0);
        ASSERT_EQ(r.capturas.size(), c.nombre ? 3u : 1u);
        const auto& lista = r.capturas.back();
        EXPECT_EQ(fila(lista, 7), c.arriba);
        EXPECT_EQ(banco::texto_en(lista, 18, 14, 60),
                  c.aviso ? std::string(quimpo::aviso_no_guardado) +
                                std::string(60 - std::strlen(quimpo::aviso_no_guardado), ' ')
                          : std::string(60, ' '));
        if (c.aviso) {
            EXPECT_EQ(banco::color_en(lista, 18, 14), plataforma::Video::paleta[12]);
        }
        const auto hay = lee(actual / c.archivo);
        EXPECT_TRUE(hay == c.despues) << "got" << hex(hay) << "\nwanted" << hex(c.despues);
        EXPECT_NE(r.final.alto, 480);
        // Nothing else is left in the folder: no second table, no new one
        // that did not make it.
        std::error_code e;
        for (const auto& d : fs::directory_iterator(actual, e))
            EXPECT_EQ(d.path().filename(), fs::path(c.archivo)) << d.path();
    }
}

// ---- goldens --------------------------------------------------------------------

TEST(Marcador, Pantallas) {
    const auto carpeta = banco::carpeta_temporal("pantallas");
    escribe(carpeta / "marcador.dat", reset);
    // The headings' font, as the game's folder has it.
    std::error_code e;
    fs::copy_file(fs::current_path().parent_path() / "juego" / "tmsrmn.fon", carpeta / "tmsrmn.fon",
                  e);
    if (e) GTEST_SKIP() << "no heading font was built (xfonts-75dpi is missing)";
    auto r = juega(carpeta, {{15, {"pepe"}}, {45, {"Ana"}}, {30, {"luis"}}});
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_EQ(r.capturas.size(), 9u);
    // The name-entry screen with the name typed, before its Enter.
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[1], "marcador_nombre"));
    // The list after three champions.
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[8], "marcador_campeones"));

    // A read-only file: the new champion is shown, and the list says it was not saved.
    fs::permissions(carpeta / "marcador.dat", fs::perms::owner_read);
    auto s = juega(carpeta, {{60, {"rita"}}});
    ASSERT_TRUE(s.bien()) << s.error;
    ASSERT_EQ(s.capturas.size(), 3u);
    EXPECT_TRUE(banco::igual_a_esperado(s.capturas[2], "marcador_no_guardado"));
}

}  // namespace
