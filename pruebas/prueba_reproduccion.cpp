// Whole runs of the game recorded on the bench and replayed: a run closed at
// any of its prompts (the window's close button, Alt+F4, Ctrl+C and SIGTERM
// all reach the machine as its close request) replays to where it ended, with
// its status, and so does a recording cut off at a wait; a replay finds the
// game's data files where the recording was made, and says which is missing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/programa/juego_quimpo.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/main.hpp"

namespace {

namespace fs = std::filesystem;
namespace g = plataforma::grabacion;
using Bytes = std::vector<std::uint8_t>;

// A game folder as the player's: the read-me, and the heading's font when the
// build made it.
fs::path carpeta_de_juego(std::string_view nombre) {
    auto c = banco::carpeta_temporal(nombre);
    fs::copy_file(fs::path(QUIMPO_FUENTE) / "datos" / "leeme.doc", c / "leeme.doc");
    std::error_code e;
    const auto programa = fs::canonical("/proc/self/exe", e);
    if (!e)
        fs::copy_file(programa.parent_path().parent_path() / "juego" / "tmsrmn.fon",
                      c / "tmsrmn.fon", e);
    return c;
}

// The sound question, the title, the read-me, three lost lives, the verdict,
// a champion's name, the champions, the replay question: one step each.
banco::Guion partida() {
    banco::Guion g;
    g.linea("0").tecla(' ').tecla(' ');
    g.tecla(' ').tecla(' ').tecla(' ');
    g.tecla(' ').linea("ana").tecla(' ').tecla('n');
    return g;
}

struct Grabada {
    banco::Resultado r;
    Bytes bytes;          // the recording, ended
    std::size_t cortada;  // its bytes when the close came (a recording cut there)
};

// The game run on the bench and recorded; at the key wait of step `cerrar`
// (none: never) the window asks the machine to close, as any way of closing
// it does.
Grabada grabar(std::optional<std::size_t> cerrar, const fs::path& carpeta) {
    Grabada gr;
    gr.cortada = 0;
    plataforma::Cinta cinta(
        g::Escritor({.version_programa = "prueba"}, [&](std::span<const std::uint8_t> b) {
            gr.bytes.insert(gr.bytes.end(), b.begin(), b.end());
            return true;
        }));
    banco::Opciones o;
    o.maquina.carpeta = carpeta;
    o.cinta = &cinta;
    std::size_t paso = 0;
    o.en_espera = [&](plataforma::Maquina& m) {
        if (cerrar && paso == *cerrar) {
            m.eventos.pedir_cierre();
            gr.cortada = gr.bytes.size();
        }
        ++paso;
    };
    gr.r = banco::ejecutar(quimpo::main, partida(), o);
    return gr;
}

fs::path escribir(const Bytes& b, std::string_view nombre) {
    const auto archivo = banco::carpeta_temporal(nombre) / "ultima.qgr";
    std::ofstream(archivo, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return archivo;
}

// The headless replay's host, which gives up on a replay that spins: no
// replay needs this many looks at its input.
struct Atascada {};
class Vigilado final : public plataforma::Anfitrion {
  public:
    std::int64_t ahora_us() override { return t_us_; }
    void dormir_hasta(plataforma::ColaEventos&, std::int64_t hasta_us) override {
        t_us_ = std::max(t_us_, hasta_us);
    }
    void esperar_entrada(plataforma::ColaEventos&, std::int64_t) override {
        if (++miradas_ > 3'000'000) throw Atascada{};
    }

  private:
    std::int64_t t_us_ = 0;
    long miradas_ = 0;
};

struct Reproducida {
    int estado = -1;
    bool atascada = false;
    bool interrumpida = false;
    std::string errores;
    plataforma::ImagenRgb final;
    std::optional<Bytes> tabla;  // the table of champions the replay left
};

Reproducida reproducir(const fs::path& archivo, const std::vector<fs::path>& datos) {
    Reproducida rp;
    std::string error;
    auto sesion = plataforma::Sesion::reproducir(archivo, datos, plataforma::juego_quimpo, error);
    EXPECT_TRUE(sesion) << error;
    if (!sesion) return rp;
    Vigilado h;
    plataforma::Maquina m(h, sesion->opciones({}));
    m.cinta = &sesion->cinta();
    try {
        rp.estado = plataforma::ejecutar(m, quimpo::main);
    } catch (const Atascada&) {
        rp.atascada = true;
        return rp;
    }
    std::FILE* errores = std::tmpfile();
    rp.estado = sesion->acabar(m, rp.estado, errores);
    std::rewind(errores);
    char linea[512];
    while (std::fgets(linea, sizeof linea, errores)) rp.errores += linea;
    std::fclose(errores);
    rp.interrumpida = sesion->cinta().interrumpida();
    rp.final = plataforma::imagen_de(m.video);
    rp.tabla = sesion->tabla();
    return rp;
}

TEST(Reproduccion, UnaPartidaCerradaEnCualquierEsperaSeReproduceHastaDondeAcabo) {
    const auto carpeta = carpeta_de_juego("reproduccion-juego");
    const struct {
        const char* que;
        std::size_t paso;  // the step of partida() whose wait is closed
    } casos[] = {
        {"the sound question", 0},    {"the title", 1},       {"the read-me key", 2},
        {"UNA VIDA MENOS COLEGA", 3}, {"the verdict key", 6}, {"the name entry", 7},
        {"the champions", 8},         {"OTRA PARTIDITA", 9},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const Grabada gr = grabar(c.paso, carpeta);
        ASSERT_TRUE(gr.r.bien()) << gr.r.error;
        ASSERT_EQ(gr.r.estado, 0) << "a close request ends the run with status 0";
        ASSERT_EQ(gr.r.capturas.size(), c.paso + 1) << "the run went on past the close";

        // The whole recording: to its end, at the closed prompt's screen.
        const Reproducida rp = reproducir(escribir(gr.bytes, "reproduccion-entera"), {carpeta});
        ASSERT_FALSE(rp.atascada) << "the replay spins at the wait";
        EXPECT_EQ(rp.estado, gr.r.estado) << rp.errores;
        EXPECT_EQ(rp.errores, "");
        EXPECT_FALSE(rp.interrumpida);
        EXPECT_EQ(rp.final.pixeles, gr.r.final.pixeles) << "the replay ended elsewhere";

        // The recording cut where the close came (as a run killed at the
        // wait leaves it): interrupted, it ends there too.
        const Bytes cortada(gr.bytes.begin(), gr.bytes.begin() + std::ptrdiff_t(gr.cortada));
        const Reproducida rc = reproducir(escribir(cortada, "reproduccion-cortada"), {carpeta});
        ASSERT_FALSE(rc.atascada) << "the replay of the cut recording spins at the wait";
        EXPECT_EQ(rc.estado, 0) << rc.errores;
        EXPECT_EQ(rc.errores, "");
        EXPECT_TRUE(rc.interrumpida);
        EXPECT_EQ(rc.final.pixeles, gr.r.final.pixeles);
    }
}

// A run played to its end is no run closed at a prompt: its replay goes on
// to the champion it wrote.
TEST(Reproduccion, UnaPartidaEnteraSeReproduceConSuEstadoYSuCampeon) {
    const auto carpeta = carpeta_de_juego("reproduccion-entera-juego");
    const Grabada gr = grabar(std::nullopt, carpeta);
    ASSERT_TRUE(gr.r.bien()) << gr.r.error;
    std::ifstream f(carpeta / "marcador.dat", std::ios::binary);
    const Bytes escrita{std::istreambuf_iterator<char>(f), {}};
    ASSERT_EQ(escrita.size(), 242u);
    const Reproducida rp = reproducir(escribir(gr.bytes, "reproduccion-toda"), {carpeta});
    ASSERT_FALSE(rp.atascada);
    EXPECT_EQ(rp.estado, gr.r.estado) << rp.errores;
    EXPECT_EQ(rp.errores, "");
    EXPECT_EQ(rp.tabla, escrita);
}

// A recording goes no further than its run: input stamped after the game
// ended, or an end stamped later than where it ended, is no run's (a run
// closed at a prompt ends with its recording, above). The replay parts from
// such a recording where the game ends, in one line.
TEST(Reproduccion, LoQueSigueTrasElFinDeLaPartidaNoEsDeLaGrabacion) {
    const auto carpeta = carpeta_de_juego("reproduccion-sigue-juego");
    const Grabada gr = grabar(std::nullopt, carpeta);
    ASSERT_TRUE(gr.r.bien()) << gr.r.error;
    std::string error;
    const auto leida = g::leer(gr.bytes, error);
    ASSERT_TRUE(leida && leida->estado) << error;
    const std::int64_t fin = leida->fin_us;
    const char* sigue = " s la partida acaba y la grabación sigue\n";
    auto tecla = [](std::int64_t t_us) {
        return g::Registro{
            .tipo = g::Tipo::tecla, .t_us = t_us, .exploracion = 0x1C, .caracter = U'\r'};
    };
    const struct {
        const char* que;
        std::optional<g::Registro> anadido;
        std::int64_t fin_us;
        const char* dicho;  // how the replay parts from it; none: it does not
    } casos[] = {
        {"written again as it was", std::nullopt, fin, nullptr},
        {"a key a minute after the end", tecla(fin + 60'000'000), fin + 60'000'000, sigue},
        {"a checksum after the end", g::Registro{.tipo = g::Tipo::suma, .t_us = fin + 1'000'000},
         fin + 1'000'000, sigue},
        {"the end a second later", std::nullopt, fin + 1'000'000, sigue},
        // The game's last key was taken at its end: one after it in that
        // microsecond is a point the run passed by.
        {"a key at the end", tecla(fin), fin, " s la partida sigue otro camino que la grabación\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Bytes b;
        g::Escritor e(leida->cabecera, [&](std::span<const std::uint8_t> x) {
            b.insert(b.end(), x.begin(), x.end());
            return true;
        });
        for (const auto& r : leida->registros()) e.poner(r);
        e.vaciar();
        if (c.anadido) e.poner(*c.anadido);
        e.terminar(*leida->estado, c.fin_us);
        const Reproducida rp = reproducir(escribir(b, "reproduccion-sigue"), {carpeta});
        ASSERT_FALSE(rp.atascada);
        if (!c.dicho) {
            EXPECT_EQ(rp.estado, gr.r.estado) << rp.errores;
            EXPECT_EQ(rp.errores, "");
            continue;
        }
        EXPECT_EQ(rp.estado, plataforma::estado_desacuerdo);
        EXPECT_NE(rp.errores.find("quimpo: la reproducción no coincide: en el tiempo de máquina " +
                                  std::to_string(fin / 1'000'000) + "."),
                  std::string::npos)
            << rp.errores;
        EXPECT_NE(rp.errores.find(c.dicho), std::string::npos) << rp.errores;
        EXPECT_EQ(std::count(rp.errores.begin(), rp.errores.end(), '\n'), 1) << rp.errores;
    }
}

// The data files are the game's, not the recording's: the first folder that
// has them serves, and when none has the read-me the replay says so, naming
// it, not that the recording is wrong.
TEST(Reproduccion, LosArchivosDelJuegoSeBuscanYElQueFaltaSeNombra) {
    const auto carpeta = carpeta_de_juego("reproduccion-datos-juego");
    const Grabada gr = grabar(std::nullopt, carpeta);
    ASSERT_TRUE(gr.r.bien()) << gr.r.error;
    const auto archivo = escribir(gr.bytes, "reproduccion-datos");
    const auto vacia = banco::carpeta_temporal("reproduccion-datos-vacia");

    const Reproducida bien = reproducir(archivo, {vacia, carpeta});
    EXPECT_EQ(bien.estado, gr.r.estado) << bien.errores;
    EXPECT_EQ(bien.errores, "");

    const Reproducida sin = reproducir(archivo, {vacia});
    EXPECT_EQ(sin.estado, plataforma::estado_desacuerdo);
    EXPECT_NE(sin.errores.find("falta el archivo del juego leeme.doc"), std::string::npos)
        << sin.errores;
    EXPECT_NE(sin.errores.find(vacia.string()), std::string::npos) << sin.errores;
    EXPECT_EQ(sin.errores.find("difiere"), std::string::npos) << sin.errores;
}

// What a headless replay reports of each match is read off the screen: the
// score shown at the game's place counts when the screen that shows it is
// cleared (a mode set, the interpreter's cls), whatever its digits; a score
// still shown when the run ends was cut short, and text like it in another
// with no number is none. A cell reads as the glyph it holds in one colour.
int marcadores() {
    auto& m = plataforma::maquina();
    auto escribir = [&](int color, const char* texto) {
        m.grafico.poner_color_texto(color);
        m.grafico.posicion_texto(6, 7);
        m.grafico.escribir_texto(texto);
        m.sincronizar();
    };
    m.grafico.poner_modo(18);
    escribir(3, "PUNTOS --- 000                   TIRADAS --- 000");
    escribir(3, "PUNTOS --- 015                   TIRADAS --- 004");
    m.grafico.poner_modo(-1);
    m.sincronizar();
    m.grafico.poner_modo(18);
    escribir(3, "PUNTOS --- 32767                 TIRADAS --- 999");
    m.interprete.ejecutar("cls");
    m.grafico.poner_modo(18);
    escribir(3, "PUNTOS --- ---");
    m.grafico.poner_modo(18);
    m.sincronizar();
    escribir(14, "PUNTOS --- 045");
    return 0;
}

TEST(Reproduccion, LosPuntosDeCadaPartidaSeLeenDeLaPantalla) {
    std::string error;
    auto escritor = g::Escritor::a_archivo(banco::carpeta_temporal("tanteo") / "t.qgr",
                                           {.version_programa = "prueba"}, error);
    ASSERT_TRUE(escritor) << error;
    plataforma::Cinta cinta(std::move(*escritor));
    plataforma::AnfitrionMudo mudo;
    plataforma::Maquina m(mudo);
    plataforma::Tanteo tanteo(cinta, m.video, plataforma::juego_quimpo.puntos);
    m.cinta = &tanteo;
    EXPECT_EQ(plataforma::ejecutar(m, marcadores), 0);
    EXPECT_EQ(tanteo.partidas(), (std::vector<int>{15, 32767}));
    // The cut short match counts once its screen is gone.
    m.grafico.poner_modo(-1);
    EXPECT_EQ(tanteo.partidas(), (std::vector<int>{15, 32767, 45}));

    plataforma::Video v;
    v.poner_modo(18);
    v.pintar_celda(5, 6, 'P', 3);
    v.pintar_celda(5, 7, 0xAD, 9);
    EXPECT_EQ(v.leer_celdas(5, 6, 3), std::optional<std::string>("P\xAD "));
    EXPECT_EQ(v.leer_celdas(29, 78, 2), std::optional<std::string>("  "));
    EXPECT_EQ(v.leer_celdas(29, 79, 2), std::nullopt);
    v.poner_pixel(6 * 8, 5 * 16, 3);  // a dot above the letter: no glyph
    EXPECT_EQ(v.leer_celdas(5, 6, 1), std::nullopt);
    v.pintar_celda(5, 6, 'P', 3);
    v.poner_pixel(6 * 8 + 1, 5 * 16 + 4, 12);  // the letter in two colours
    EXPECT_EQ(v.leer_celdas(5, 6, 1), std::nullopt);
}

}  // namespace

namespace senal {

// A program that is sent SIGTERM as it starts, then runs on and on.
int terminado() {
    std::raise(SIGTERM);
    auto& m = plataforma::maquina();
    for (;;) {
        m.sincronizar();
        m.dormir_hasta(m.anfitrion.ahora_us() + 10'000);
    }
}

// SIGTERM and SIGINT end a headless replay as a close request: the replay
// says so, and its private folder goes with it.
TEST(Reproduccion, UnaSenalTerminaLaReproduccionSinVentanaYBorraSuCarpeta) {
    // A recording that has more to come, long after: the replay would run on.
    Bytes b;
    {
        g::Escritor e({.version_programa = "prueba"}, [&](std::span<const std::uint8_t> x) {
            b.insert(b.end(), x.begin(), x.end());
            return true;
        });
        e.poner({.tipo = g::Tipo::suma, .t_us = 100'000'000});
        e.vaciar();
    }
    const auto archivo = escribir(b, "reproduccion-senal");
    const auto tmp = banco::carpeta_temporal("reproduccion-senal-tmp");
    const char* antes = std::getenv("TMPDIR");
    const std::string guardado = antes ? antes : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    char* texto = nullptr;
    std::size_t largo = 0;
    std::FILE* salida = open_memstream(&texto, &largo);
    std::FILE* errores = std::tmpfile();
    const int estado = plataforma::reproducir_sin_ventana(
        archivo, {}, plataforma::con_programa(terminado), salida, errores);
    std::fclose(salida);
    const std::string dicho(texto, largo);
    std::free(texto);
    std::fclose(errores);
    if (antes)
        ::setenv("TMPDIR", guardado.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(estado, 0);
    EXPECT_NE(dicho.find("interrumpida por una señal"), std::string::npos) << dicho;
    EXPECT_NE(dicho.find("\nestado de salida 0\n"), std::string::npos) << dicho;
    EXPECT_TRUE(fs::is_empty(tmp)) << "the replay's private folder is left in " << tmp;
}

// A private folder that cannot be made or filled (a full TMPDIR; here the
// file-size limit, which the table of champions does not fit in) is said as
// it is, with status 2 and nothing run: not a replay that parts from its
// recording.
TEST(Reproduccion, UnaCarpetaPropiaQueNoSeLlenaSeDiceConSuCausa) {
    Bytes b;
    {
        g::Cabecera c{.version_programa = "prueba"};
        c.tabla = Bytes(242, 0x41);
        g::Escritor e(c, [&](std::span<const std::uint8_t> x) {
            b.insert(b.end(), x.begin(), x.end());
            return true;
        });
        e.terminar(0, 1000);
    }
    const auto archivo = escribir(b, "reproduccion-llena");
    const auto tmp = banco::carpeta_temporal("reproduccion-llena-tmp");
    const char* antes = std::getenv("TMPDIR");
    const std::string guardado = antes ? antes : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::FILE* salida = std::tmpfile();
    std::FILE* errores = std::tmpfile();
    const auto senal_antes = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit viejo;
    ::getrlimit(RLIMIT_FSIZE, &viejo);
    struct rlimit limite = viejo;
    limite.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &limite);
    const int estado = plataforma::reproducir_sin_ventana(
        archivo, {}, plataforma::con_programa(terminado), salida, errores);
    ::setrlimit(RLIMIT_FSIZE, &viejo);
    std::signal(SIGXFSZ, senal_antes);
    if (antes)
        ::setenv("TMPDIR", guardado.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    auto leer = [](std::FILE* f) {
        std::string t;
        std::rewind(f);
        char linea[512];
        while (std::fgets(linea, sizeof linea, f)) t += linea;
        std::fclose(f);
        return t;
    };
    const std::string dicho = leer(salida), error = leer(errores);
    EXPECT_EQ(estado, 2) << error;
    EXPECT_EQ(dicho, "");
    EXPECT_NE(error.find("tabla de campeones"), std::string::npos) << error;
    EXPECT_NE(error.find("demasiado grande"), std::string::npos) << error;
    EXPECT_NE(error.find(tmp.string()), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_TRUE(fs::is_empty(tmp)) << "the replay's private folder is left in " << tmp;
}

}  // namespace senal
