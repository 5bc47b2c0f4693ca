// The whole game program, run on the bench from the sound question to the end
// of the last match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pruebas/banco/banco.hpp"
#include "quimpo/main.hpp"

namespace {

namespace fs = std::filesystem;

// A game folder as the player's: the read-me, and no champions yet.
fs::path carpeta_de_juego(std::string_view nombre) {
    auto c = banco::carpeta_temporal(nombre);
    fs::copy_file(fs::path(QUIMPO_FUENTE) / "datos" / "leeme.doc", c / "leeme.doc");
    return c;
}

std::vector<unsigned char> bytes_de(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The keys of a run in which the mouse never moves: the title, the read-me,
// three lost lives, the verdict; then what the champions need, and the answer.
banco::Guion partida_quieta(banco::Guion g, bool con_nombre, char respuesta) {
    g.tecla(' ').tecla(' ');
    g.tecla(' ').tecla(' ').tecla(' ');  // UNA VIDA MENOS COLEGA, three times
    g.tecla(' ');                        // the verdict
    if (con_nombre) g.linea("ana");
    g.tecla(' ');  // the champions
    g.tecla(char32_t(respuesta));
    return g;
}

// The same, the answer to the sound question typed as a line.
banco::Guion partida_quieta(std::string_view sonido, bool con_nombre, char respuesta) {
    return partida_quieta(banco::Guion().linea(sonido), con_nombre, respuesta);
}

TEST(Programa, LaPreguntaElTituloElLeemeYLasPartidasEnSuOrden) {
    banco::Opciones o;
    o.maquina.carpeta = carpeta_de_juego("programa-orden");
    auto r = banco::ejecutar(quimpo::main, partida_quieta("0", true, 'n'), o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_EQ(r.capturas.size(), 10u);

    // The question, on the text screen, the answer to be typed behind it.
    const auto& pregunta = r.capturas[0];
    EXPECT_EQ(pregunta.alto, 400);
    EXPECT_EQ(banco::texto_en(pregunta, 5, 17, 34), " QUIERES SONIDO  (0) PARA ANULARLO");
    EXPECT_TRUE(banco::igual_a_esperado(pregunta, "pregunta"));

    // The title's last screen, in the graphics mode.
    EXPECT_EQ(r.capturas[1].alto, 480);
    EXPECT_EQ(banco::texto_en(r.capturas[1], 18, 17, 9), "TIROMETRO");

    // The read-me, listed on the text screen after the title.
    EXPECT_EQ(r.capturas[2].alto, 400);
    EXPECT_NE(banco::texto_en(r.capturas[2], 1, 1, 80).find("T I R O M E T R O"),
              std::string::npos);

    // Then the match: its first notice, on the graphics screen.
    EXPECT_EQ(r.capturas[3].alto, 480);
    EXPECT_EQ(banco::texto_en(r.capturas[3], 17, 15, 21), "UNA VIDA MENOS COLEGA");

    // The replay question ends the run, with nothing typed after it.
    EXPECT_EQ(banco::texto_en(r.capturas[9], 2, 9, 21), "OTRA PARTIDITA: (S/N)");
}

TEST(Programa, SinLeemeSoloSaleElMensajeDelInterpreteYLaTeclaSigue) {
    banco::Opciones o;
    o.maquina.carpeta = banco::carpeta_temporal("programa-sin-leeme");
    auto r = banco::ejecutar(quimpo::main, partida_quieta("0", true, 'n'), o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_GE(r.capturas.size(), 3u);
    EXPECT_EQ(banco::texto_en(r.capturas[2], 1, 1, 26), "No se encuentra el archivo");
    EXPECT_EQ(banco::texto_en(r.capturas[2], 2, 1, 80), std::string(80, ' '));
}

TEST(Programa, LoQueSigueAlNumeroEsElNombreDelPrimerCampeon) {
    banco::Opciones o;
    o.maquina.carpeta = carpeta_de_juego("programa-5-pepe");
    auto r = banco::ejecutar(quimpo::main, partida_quieta("5 pepe", false, 'n'), o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    // Sound on: the title's melody was played.
    EXPECT_GE(r.tonos.size(), 30u);
    const auto archivo = bytes_de(o.maquina.carpeta / "marcador.dat");
    ASSERT_EQ(archivo.size(), 242u);
    // 0 points stay at the bottom of the table, in record 0, over the blank
    // name's leftovers; the other records stay blank.
    const std::string blanco = std::string("\0\0xxxxxxxxxxxx", 14) + std::string(8, '\0');
    EXPECT_EQ(std::string(archivo.begin(), archivo.begin() + 22),
              std::string("\0\0pepe\0xxxxxxx", 14) + std::string(8, '\0'));
    for (int k = 1; k < 11; ++k)
        EXPECT_EQ(std::string(archivo.begin() + 22 * k, archivo.begin() + 22 * k + 22), blanco)
            << k;
}

TEST(Programa, UnaRespuestaQueNoEsNumeroEsSilencioYSeDescarta) {
    banco::Opciones o;
    o.maquina.carpeta = carpeta_de_juego("programa-no-numero");
    auto r = banco::ejecutar(quimpo::main, partida_quieta("hola que tal", true, 'n'), o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_TRUE(r.tonos.empty());
    const auto archivo = bytes_de(o.maquina.carpeta / "marcador.dat");
    ASSERT_EQ(archivo.size(), 242u);
    EXPECT_EQ(std::string(archivo.begin() + 2, archivo.begin() + 6), std::string("ana\0", 4));
}

// An answer that is no number: sound when it begins with s or S, silence
// otherwise; either way the rest of its line is dropped, so the champion's
// name is the one typed for it. Escape starts the line afresh, as DOS's line
// editor has it.
TEST(Programa, LaRespuestaAlSonido) {
    using plataforma::Especial;
    const struct {
        const char* nombre;
        banco::Guion respuesta;
        bool sonido;
    } casos[] = {
        {"si", banco::Guion().linea("si"), true},
        {"S", banco::Guion().linea("S"), true},
        {"blancos y Si", banco::Guion().linea("   Si, claro"), true},
        {"sonido", banco::Guion().linea("sonido 0"), true},
        {"no", banco::Guion().linea("no"), false},
        {"una x", banco::Guion().linea("x s"), false},
        {"un signo", banco::Guion().linea("-s"), false},
        {"1 Esc 0", banco::Guion().texto("1").tecla(Especial::escape).linea("0"), false},
        {"no Esc si", banco::Guion().texto("no").tecla(Especial::escape).linea("si"), true},
        {"0 Esc 7", banco::Guion().texto("0").tecla(Especial::escape).linea("7"), true},
    };
    for (const auto& c : casos) {
        banco::Opciones o;
        o.maquina.carpeta = carpeta_de_juego("programa-respuesta");
        auto r = banco::ejecutar(quimpo::main, partida_quieta(c.respuesta, true, 'n'), o);
        ASSERT_TRUE(r.bien()) << c.nombre << ": " << r.error;
        EXPECT_EQ(!r.tonos.empty(), c.sonido) << c.nombre;
        const auto archivo = bytes_de(o.maquina.carpeta / "marcador.dat");
        ASSERT_EQ(archivo.size(), 242u) << c.nombre;
        EXPECT_EQ(std::string(archivo.begin() + 2, archivo.begin() + 6), std::string("ana\0", 4))
            << c.nombre;
    }
}

TEST(Programa, ConSOtraPartidaEmpiezaYConOtraTeclaTermina) {
    banco::Opciones o;
    o.maquina.carpeta = carpeta_de_juego("programa-otra");
    banco::Guion g = partida_quieta("0", true, 's');
    // The second match: three lives, the verdict, a name, the champions, F1.
    g.tecla(' ').tecla(' ').tecla(' ').tecla(' ').linea("luis").tecla(' ');
    g.tecla(plataforma::Especial::f1);
    auto r = banco::ejecutar(quimpo::main, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_EQ(r.capturas.size(), 17u);
    EXPECT_EQ(banco::texto_en(r.capturas[10], 17, 15, 21), "UNA VIDA MENOS COLEGA");
}

}  // namespace
