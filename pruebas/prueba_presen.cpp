// The title and credits sequence, and the read-me that follows it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "plataforma/sdl/png.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/presen.hpp"

namespace {

int con_sonido() {
    quimpo::presen(1);
    return 0;
}

int sin_sonido() {
    quimpo::presen(0);
    return 0;
}

constexpr std::uint32_t rojo = 0xAA0000, cian = 0x00AAAA, azul_claro = 0x5555FF,
                        verde_claro = 0x55FF55, cian_claro = 0x55FFFF, rojo_claro = 0xFF5555;

// The picture as the final screen shows it: the screen seen from the top left
// of the last copy, so that its texts fall on the character grid again.
plataforma::ImagenRgb desde(const plataforma::ImagenRgb& p, int x0, int y0) {
    plataforma::ImagenRgb r;
    r.ancho = p.ancho - x0;
    r.alto = p.alto - y0;
    for (int y = 0; y < r.alto; ++y)
        for (int x = 0; x < r.ancho; ++x) r.pixeles.push_back(p.en(x + x0, y + y0));
    return r;
}

banco::Resultado una_tecla(int (*programa)(), banco::Opciones o = {}) {
    banco::Guion g;
    g.tecla(' ');
    return banco::ejecutar(programa, g, o);
}

TEST(Presen, PantallaFinal) {
    banco::Opciones o;
    std::size_t vivos = 99;
    o.en_espera = [&](plataforma::Maquina& m) { vivos = m.monton.bloques_vivos(); };
    auto r = una_tecla(sin_sonido, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_EQ(r.capturas.size(), 1u);
    const auto& p = r.capturas[0];
    ASSERT_EQ(p.alto, 480);
    EXPECT_TRUE(banco::igual_a_esperado(p, "presen_final"));

    // The picture was freed before the title was written.
    EXPECT_EQ(vivos, 0u);

    EXPECT_EQ(banco::texto_en(p, 18, 17, 9), "TIROMETRO");
    EXPECT_EQ(banco::color_en(p, 18, 17), rojo_claro);
    EXPECT_EQ(banco::texto_en(p, 20, 44, 37), std::string(37, ' '));

    // The last copy lies at (67,56) and carries everything drawn before the
    // capture, texts included.
    const auto foto = desde(p, 67, 56);
    EXPECT_EQ(banco::texto_en(foto, 4, 12, 16), "PROGRAMADO POR: ");
    EXPECT_EQ(banco::color_en(foto, 4, 12), rojo);
    const std::string autor = banco::texto_en(foto, 7, 5, 28);
    EXPECT_EQ(banco::color_en(foto, 7, 5), verde_claro);
    EXPECT_EQ(banco::texto_en(foto, 7, 33, 1), " ");
    EXPECT_EQ(banco::texto_en(foto, 10, 16, 15), " \xAD NO PROBLEM !");
    EXPECT_EQ(banco::color_en(foto, 10, 17), cian_claro);
    const std::string taller = banco::texto_en(foto, 17, 8, 24);
    EXPECT_EQ(taller.back(), ' ');
    EXPECT_EQ(banco::color_en(foto, 17, 8), azul_claro);
    EXPECT_EQ(taller.find('?'), std::string::npos) << taller;

    // The author credit: three capitalised words joined by " - - ".
    ASSERT_EQ(autor.size(), 28u);
    const auto a = autor.find(" - - "), b = autor.find(" - - ", a + 5);
    ASSERT_NE(a, std::string::npos) << autor;
    ASSERT_NE(b, std::string::npos) << autor;
    for (std::string palabra :
         {autor.substr(0, a), autor.substr(a + 5, b - a - 5), autor.substr(b + 5)}) {
        EXPECT_FALSE(palabra.empty()) << autor;
        for (char c : palabra) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << autor;
    }

    // The trail: the frame's top edge of the picture as drawn (y 1) and of
    // each of the eleven copies (y 7, 12, ..., 57), black rows between them,
    // nothing erased.
    EXPECT_EQ(p.en(100, 1), cian);
    for (int k = 1; k <= 11; ++k) {
        EXPECT_EQ(p.en(100, 2 + 5 * k), cian) << "copy " << k;
        EXPECT_EQ(p.en(100, 1 + 5 * k), 0u) << "copy " << k;
    }
    // ... and its left edges as steps: x 1, then 8, 14, ..., 68.
    EXPECT_EQ(p.en(1, 200), cian);
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(p.en(2 + 6 * k, 200), cian) << "copy " << k;

    // The key ends the sequence in the start-up text mode.
    EXPECT_EQ(r.final.alto, 400);
}

// The screen as it is each time the speaker starts a note (the credit as far
// as the passes before that note have written it), then at the key.
TEST(Presen, ElCreditoSeDesliza) {
    struct {
        std::vector<plataforma::ImagenRgb> pantallas;
    } host;
    banco::Opciones o;
    o.al_sonar = [&](const plataforma::Maquina& m, double) {
        host.pantallas.push_back(plataforma::imagen_de(m.video));
    };
    banco::Guion g;
    g.tecla(' ');
    auto r = banco::ejecutar(con_sonido, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_EQ(r.capturas.size(), 1u);
    host.pantallas.push_back(r.capturas[0]);
    // One screen a note, then the one at the key.
    ASSERT_EQ(host.pantallas.size(), 31u);

    // Before the first note nothing of the credit is there.
    EXPECT_EQ(banco::texto_en(host.pantallas[0], 7, 1, 40), std::string(40, ' '));
    EXPECT_EQ(banco::texto_en(host.pantallas[0], 4, 12, 16), "PROGRAMADO POR: ");

    // After pass 27 (at the 29th note) the credit stands whole in columns 5-32.
    const std::string yo = banco::texto_en(host.pantallas[28], 7, 5, 28);
    ASSERT_EQ(yo.find('?'), std::string::npos) << yo;

    // After pass p the characters before p are at rest and character p fills
    // every column from its own (p + 5) to 32: the first went through 28
    // columns, the 28th through column 32 alone.
    for (int p = 0; p < 28; ++p) {
        const auto& pantalla = host.pantallas[std::size_t(p) + 1];
        const std::string esperado =
            yo.substr(0, std::size_t(p)) + std::string(std::size_t(28 - p), yo[std::size_t(p)]);
        EXPECT_EQ(banco::texto_en(pantalla, 7, 5, 28), esperado) << "after pass " << p;
        EXPECT_EQ(banco::texto_en(pantalla, 7, 1, 4), "    ") << "after pass " << p;
        EXPECT_EQ(banco::texto_en(pantalla, 7, 33, 8), std::string(8, ' ')) << "after pass " << p;
    }
    // The first character, written in all its 28 columns, in light green.
    EXPECT_EQ(banco::color_en(host.pantallas[1], 7, 5), verde_claro);
    EXPECT_EQ(banco::color_en(host.pantallas[1], 7, 32), verde_claro);
    // Pass 28 wrote nothing anywhere: the screen at the last note is the one
    // at the note before.
    EXPECT_TRUE(host.pantallas[29] == host.pantallas[28]);
}

// The note table's pitches for the tune's letters.
double tono_de(char nota) {
    switch (nota) {
        case 'a':
            return 523;
        case 's':
            return 587;
        case 'd':
            return 659;
        case 'f':
            return 698;
        case 'g':
            return 784;
    }
    return 0;
}

TEST(Presen, LaMelodiaDelCredito) {
    auto r = una_tecla(con_sonido);
    ASSERT_TRUE(r.bien()) << r.error;
    const std::string melodia = "asddasddasdgfdssdffgfddfdssdsa";
    ASSERT_EQ(r.tonos.size(), melodia.size());
    for (std::size_t k = 0; k < melodia.size(); ++k) {
        EXPECT_NEAR(r.tonos[k].hz, tono_de(melodia[k]), 1.0) << "note " << k;
        EXPECT_NEAR(double(r.tonos[k].largo_ms), 150.0, 1.0) << "note " << k;
        if (k > 0) {
            EXPECT_GE(r.tonos[k].inicio_ms, r.tonos[k - 1].inicio_ms + 150) << "note " << k;
        }
    }
    EXPECT_GE(r.tiempo_ms, 30 * 150);
}

TEST(Presen, SinSonidoNoHayPausas) {
    banco::Opciones o;
    o.maquina.velocidad = 0;  // drawing costs no time: only the notes could
    std::int64_t en_la_tecla = -1;
    o.en_espera = [&](plataforma::Maquina& m) { en_la_tecla = m.reloj.clock(); };
    auto r = una_tecla(sin_sonido, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_TRUE(r.tonos.empty());
    EXPECT_GE(en_la_tecla, 0);
    EXPECT_LT(en_la_tecla, 150);
}

// Without memory for the picture the sequence ends the program at once,
// saying nothing, with the status of the mode restore.
TEST(Presen, SinMemoriaParaLaFoto) {
    struct Caso {
        bool falla_restauracion;
        int estado;
    };
    for (const Caso c : {Caso{false, 0}, Caso{true, 1}}) {
        SCOPED_TRACE(c.falla_restauracion ? "restore fails" : "restore works");
        banco::Opciones o;
        o.fallar_reserva = 1;
        o.maquina.fallar_restauracion = c.falla_restauracion;
        auto r = una_tecla(sin_sonido, o);
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_TRUE(r.capturas.empty()) << "it waited for a key";
        if (!c.falla_restauracion) {
            // The text screen, restored and empty.
            ASSERT_EQ(r.final.alto, 400);
            for (auto px : r.final.pixeles) ASSERT_EQ(px, 0u);
        } else {
            // Still the graphics screen as drawn: below the credits only the
            // frame's cyan, no message, no slide.
            ASSERT_EQ(r.final.alto, 480);
            for (int y = 272; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const auto px = r.final.en(x, y);
                    ASSERT_TRUE(px == 0 || px == cian) << "(" << x << "," << y << ")";
                }
            EXPECT_EQ(r.final.en(100, 7), 0u) << "a copy was put";
        }
    }
}

// "type" does not page: the read-me must fit one text screen as it stands.
TEST(Leeme, CabeEnUnaPantalla) {
    std::ifstream f(std::string(QUIMPO_FUENTE) + "/datos/leeme.doc", std::ios::binary);
    ASSERT_TRUE(f) << "no datos/leeme.doc";
    const std::string d{std::istreambuf_iterator<char>(f), {}};
    ASSERT_FALSE(d.empty());
    ASSERT_TRUE(d.ends_with("\r\n"));

    // Spanish letters and signs of code page 437: ü é â á í ó ú ñ Ñ É Ü ¿ ¡.
    const std::set<unsigned char> espanol = {0x81, 0x82, 0x83, 0xA0, 0xA1, 0xA2, 0xA3,
                                             0xA4, 0xA5, 0x90, 0x9A, 0xA8, 0xAD};
    int lineas = 0;
    std::size_t inicio = 0;
    while (inicio < d.size()) {
        const auto fin = d.find("\r\n", inicio);
        ASSERT_NE(fin, std::string::npos) << "line " << lineas + 1 << " has no CR LF";
        const std::string linea = d.substr(inicio, fin - inicio);
        ++lineas;
        EXPECT_LE(linea.size(), 79u) << "line " << lineas;
        for (unsigned char c : linea)
            EXPECT_TRUE((c >= 0x20 && c < 0x7F) || espanol.contains(c))
                << "line " << lineas << " byte 0x" << std::hex << int(c);
        inicio = fin + 2;
    }
    EXPECT_LE(lineas, 24);
}

int listar_leeme() {
    quimpo::system("cls");
    quimpo::system("type leeme.doc");
    quimpo::getch();
    return 0;
}

// Listed as the game lists it, the whole read-me stays on the text screen:
// its first line at the top, its last on row 24, and its letters readable.
TEST(Leeme, SeVeEnteroAlListarlo) {
    banco::Opciones o;
    o.maquina.carpeta = std::filesystem::path(QUIMPO_FUENTE) / "datos";
    auto r = una_tecla(listar_leeme, o);
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_EQ(r.capturas.size(), 1u);
    const auto& p = r.capturas[0];

    std::ifstream f(o.maquina.carpeta / "leeme.doc", std::ios::binary);
    std::vector<std::string> lineas;
    for (std::string l; std::getline(f, l);) lineas.push_back(l.substr(0, l.size() - 1));
    ASSERT_FALSE(lineas.empty());
    for (std::size_t k = 0; k < lineas.size(); ++k) {
        const int fila = int(k) + 1;
        EXPECT_EQ(banco::texto_en(p, fila, 1, 80),
                  lineas[k] + std::string(80 - lineas[k].size(), ' '))
            << "row " << fila;
    }
}

}  // namespace
