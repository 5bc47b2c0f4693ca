// The whole game as the real-window run plays it, on the bench: the same game
// folder (the read-me, the heading font, a fresh table of champions), the same
// keys and the same mouse. Its screens are the goldens that the window's F12
// screenshots must match, and the table it leaves is the one that the window
// run must leave byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pruebas/banco/banco.hpp"
#include "pruebas/prueba_juego.hpp"
#include "quimpo/main.hpp"

namespace {

namespace fs = std::filesystem;
using namespace prueba_juego;

// Where the window run parks the mouse: the cannon's left x.
constexpr int aparcado = 200;

std::string bytes_de(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// One record as the game writes it: points, then the 20 bytes of the name field.
std::string registro(int puntos, const std::string& nombre20) {
    std::string r{char(puntos & 0xFF), char((puntos >> 8) & 0xFF)};
    r += nombre20;
    r.resize(22, '\0');
    return r;
}

TEST(Extremo, LaPartidaEnteraDeLaVentana) {
    const auto carpeta = banco::carpeta_temporal("extremo");
    std::error_code e;
    fs::copy_file(fs::current_path().parent_path() / "juego" / "tmsrmn.fon", carpeta / "tmsrmn.fon",
                  e);
    if (e) GTEST_SKIP() << "no heading font was built (xfonts-75dpi is missing)";
    fs::copy_file(fs::path(QUIMPO_FUENTE) / "datos" / "leeme.doc", carpeta / "leeme.doc");
    // The table as the reset utility writes it.
    const std::string blanco = registro(0, std::string("xxxxxxxxxxxx"));
    {
        std::ofstream f(carpeta / "marcador.dat", std::ios::binary);
        for (int k = 0; k < 11; ++k) f << blanco;
    }

    // The keys: the answer, the title, the read-me; three notices and the
    // verdict; the name typed and then its Enter (so that a capture shows it
    // echoed); the champions; another match; the same for the second one.
    banco::Guion g;
    g.linea("0").tecla(' ').tecla(' ');
    g.tecla(' ').tecla(' ').tecla(' ').tecla(' ');
    g.texto("ana").intro().tecla(' ').tecla('s');
    g.tecla(' ').tecla(' ').tecla(' ').tecla(' ');
    g.texto("luis").intro().tecla(' ').tecla('n');

    // The mouse: parked, except in the first match between its first notice
    // and its first hit, where a hand aims at the face and fires.
    Vigia v;
    Tirador tirador(v);
    int esperas = 0;
    bool apuntando = false;
    v.mano = [&](const Maquina& m, int n, bool posicion) {
        if (posicion)
            apuntando = v.comienzos.size() == 1 && esperas >= 4 && puntos_en(m.video) < 15;
        if (apuntando) return tirador(m, n, posicion);
        return EstadoPuntero{aparcado, 240, 0};
    };
    banco::Opciones o;
    o.maquina.carpeta = carpeta;
    o.raton = [&](const Maquina& m) { return v.leer(m); };
    o.en_espera = [&](Maquina&) { ++esperas; };
    auto r = banco::ejecutar(quimpo::main, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_EQ(r.capturas.size(), 19u);
    EXPECT_EQ(tirador.disparos, 1);

    // The screens that the window shows too. The first two are those of the
    // program's and the title's own tests.
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[0], "pregunta"));
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[1], "presen_final"));
    // The first notice of a match: nothing fired, the cannon parked.
    EXPECT_EQ(banco::texto_en(r.capturas[3], 17, 15, 21), "UNA VIDA MENOS COLEGA");
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[3], "extremo_vida"));
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[11], "extremo_vida"))
        << "the second match's first notice differs from the first's";
    EXPECT_EQ(banco::texto_en(r.capturas[4], 6, 7, 48),
              "PUNTOS --- 015                   TIRADAS --- 001");
    EXPECT_EQ(banco::texto_en(r.capturas[6], 16, 7, 38), "ERES UN TORPE, NO VES TRES EN UN BURRO");
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[8], "extremo_nombre"));
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[9], "extremo_campeones"));
    EXPECT_EQ(banco::texto_en(r.capturas[10], 2, 9, 21), "OTRA PARTIDITA: (S/N)");
    EXPECT_TRUE(banco::igual_a_esperado(r.capturas[17], "extremo_campeones_2"));
    EXPECT_EQ(banco::texto_en(r.capturas[17], 7, 14, 40),
              "ANA          ----------------------  015");
    EXPECT_EQ(banco::texto_en(r.capturas[17], 16, 14, 40),
              "LUIS         ----------------------  000");

    // The table: 15 points for ana went from record 0 to the top, record 9,
    // with the tail of the blank name behind her terminator; 0 points for
    // luis stayed in record 0, again with what the transfer record held.
    std::string esperado;
    esperado += registro(0, std::string("luis\0xxxxxxx", 12));
    for (int k = 1; k <= 8; ++k) esperado += blanco;
    esperado += registro(15, std::string("ana\0xxxxxxxx", 12));
    esperado += blanco;
    EXPECT_EQ(bytes_de(carpeta / "marcador.dat"), esperado);
}

}  // namespace
