// The graphics library's primitives, pixel by pixel: rectangles, lines,
// ellipses and arcs, single pixels, and images captured and put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "plataforma/sdl/png.hpp"
#include "pruebas/banco/banco.hpp"

namespace {

using plataforma::Accion;
using plataforma::Relleno;

using Pixeles = std::set<std::pair<int, int>>;  // (x, y)

struct Caja {
    int x0, y0, x1, y1;
    bool operator==(const Caja&) const = default;
};

Caja caja(const Pixeles& p) {
    Caja c{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (auto [x, y] : p) {
        c.x0 = std::min(c.x0, x);
        c.y0 = std::min(c.y0, y);
        c.x1 = std::max(c.x1, x);
        c.y1 = std::max(c.y1, y);
    }
    return c;
}

void PrintTo(const Caja& c, std::ostream* os) {
    *os << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
}

// Every pixel can be reached from every other through its 8 neighbours.
bool conexo(const Pixeles& p) {
    if (p.empty()) return true;
    Pixeles vistos{*p.begin()};
    std::vector<std::pair<int, int>> pendientes{*p.begin()};
    while (!pendientes.empty()) {
        auto [x, y] = pendientes.back();
        pendientes.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                std::pair<int, int> q{x + dx, y + dy};
                if (p.count(q) && vistos.insert(q).second) pendientes.push_back(q);
            }
    }
    return vistos.size() == p.size();
}

class Primitivas : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(g.poner_modo(18), 0); }

    // Every pixel that is not black, on the whole screen or in a part of it.
    Pixeles pintados(Caja en = {0, 0, 639, 479}) const {
        Pixeles p;
        for (int y = en.y0; y <= std::min(en.y1, m.video.alto() - 1); ++y)
            for (int x = en.x0; x <= en.x1; ++x)
                if (m.video.pixel(x, y) != 0) p.insert({x, y});
        return p;
    }
    Pixeles elipse(Relleno r, int x1, int y1, int x2, int y2, Caja en = {0, 0, 639, 479}) {
        g.poner_modo(18);
        g.poner_color(15);
        g.elipse(r, x1, y1, x2, y2);
        return pintados(en);
    }
    Pixeles borde_elipse(int x1, int y1, int x2, int y2) {
        return elipse(Relleno::borde, x1, y1, x2, y2);
    }
    Pixeles lleno_elipse(int x1, int y1, int x2, int y2) {
        return elipse(Relleno::lleno, x1, y1, x2, y2);
    }
    Pixeles arco(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
        g.poner_modo(18);
        g.poner_color(15);
        g.arco(x1, y1, x2, y2, x3, y3, x4, y4);
        return pintados();
    }
    // The pixels of a rectangle as rows of colour digits (hex).
    std::vector<std::string> filas(int x0, int y0, int ancho, int alto) const {
        std::vector<std::string> r;
        for (int y = y0; y < y0 + alto; ++y) {
            std::string s;
            for (int x = x0; x < x0 + ancho; ++x) s += "0123456789abcdef"[m.video.pixel(x, y)];
            r.push_back(s);
        }
        return r;
    }
    void poner_fila(int x, int y, const std::vector<int>& colores) {
        for (std::size_t i = 0; i < colores.size(); ++i) {
            g.poner_color(colores[i]);
            g.pixel(x + int(i), y);
        }
    }
    // A heap block of the size the library asks for, captured from the screen.
    std::uint8_t* capturar(int x1, int y1, int x2, int y2) {
        auto* b = static_cast<std::uint8_t*>(
            m.monton.reservar(std::uint16_t(plataforma::Grafico::tamano_imagen(x1, y1, x2, y2))));
        g.capturar(x1, y1, x2, y2, m.monton.bloque(b));
        return b;
    }

    banco::Banco anfitrion;
    plataforma::Maquina m{anfitrion};
    plataforma::Grafico& g = m.grafico;
};

// ---- Ellipses and arcs ----------------------------------------------------

TEST_F(Primitivas, CabezaDeLaCara) {
    const Pixeles borde = borde_elipse(45, 163, 75, 197);
    const Pixeles lleno = lleno_elipse(45, 163, 75, 197);
    for (const Pixeles* p : {&borde, &lleno}) {
        // Exactly columns 45-75 and rows 163-197, so it touches all four sides.
        EXPECT_EQ(caja(*p), (Caja{45, 163, 75, 197}));
        for (auto [x, y] : *p) {
            EXPECT_TRUE(p->count({120 - x, y})) << x << "," << y;  // left/right mirror
            EXPECT_TRUE(p->count({x, 360 - y})) << x << "," << y;  // top/bottom mirror
        }
    }
    EXPECT_TRUE(std::includes(lleno.begin(), lleno.end(), borde.begin(), borde.end()));
    EXPECT_TRUE(lleno.count({60, 180}));
    EXPECT_FALSE(borde.count({60, 180}));
}

// Every size, even and odd, in both corner orders: the outline fills its
// rectangle, is symmetric and closed; the filled one is the outline and what
// lies between its ends on each row.
TEST_F(Primitivas, ElipsesDeTodosLosTamanos) {
    const int x0 = 100, y0 = 100;
    for (int an = 1; an <= 26; ++an)
        for (int al = 1; al <= 26; ++al) {
            SCOPED_TRACE(::testing::Message() << an << "x" << al);
            const int x1 = x0 + an - 1, y1 = y0 + al - 1;
            const Caja zona{x0 - 2, y0 - 2, x1 + 2, y1 + 2};
            const Pixeles borde = elipse(Relleno::borde, x0, y0, x1, y1, zona);
            EXPECT_EQ(elipse(Relleno::borde, x1, y1, x0, y0, zona), borde);
            EXPECT_EQ(elipse(Relleno::borde, x0, y1, x1, y0, zona), borde);
            EXPECT_EQ(caja(borde), (Caja{x0, y0, x1, y1}));
            EXPECT_TRUE(conexo(borde));
            bool simetrico = true;
            for (auto [x, y] : borde)
                simetrico =
                    simetrico && borde.count({x0 + x1 - x, y}) && borde.count({x, y0 + y1 - y});
            EXPECT_TRUE(simetrico);

            const Pixeles lleno = elipse(Relleno::lleno, x0, y0, x1, y1, zona);
            Pixeles esperado;
            for (int y = y0; y <= y1; ++y) {
                int a = 1 << 30, b = -1;
                for (auto [x, yy] : borde)
                    if (yy == y) {
                        a = std::min(a, x);
                        b = std::max(b, x);
                    }
                for (int x = a; x <= b; ++x) esperado.insert({x, y});
            }
            EXPECT_EQ(lleno, esperado);
        }
}

TEST_F(Primitivas, OjosYBurbujaPequenos) {
    // The eyes (6 x 6) and the small speech bubble, in white on black.
    const std::vector<std::string> ojo = {"00ff00", "0f00f0", "f0000f",
                                          "f0000f", "0f00f0", "00ff00"};
    borde_elipse(53, 173, 58, 178);
    EXPECT_EQ(filas(53, 173, 6, 6), ojo);
    borde_elipse(80, 170, 85, 175);
    EXPECT_EQ(filas(80, 170, 6, 6), ojo);
    lleno_elipse(53, 173, 58, 178);
    EXPECT_EQ(filas(53, 173, 6, 6), (std::vector<std::string>{"00ff00", "0ffff0", "ffffff",
                                                              "ffffff", "0ffff0", "00ff00"}));
}

TEST_F(Primitivas, ElipseRecortada) {
    // Off the top left corner, only its bottom right quarter shows, with the
    // same pixels as the whole ellipse drawn further in.
    const Pixeles entera = lleno_elipse(100, 100, 120, 130);
    const Pixeles recortada = lleno_elipse(-10, -15, 10, 15);
    Pixeles esperado;
    for (auto [x, y] : entera)
        if (x >= 110 && y >= 115) esperado.insert({x - 110, y - 115});
    EXPECT_EQ(recortada, esperado);
    EXPECT_TRUE(lleno_elipse(700, 10, 800, 60).empty());
}

// Distance from a pixel to the ray from (cx, cy) through (px, py); infinite
// on the far side of the centre.
double a_rayo(double cx, double cy, int px, int py, std::pair<int, int> q) {
    const double dx = px - cx, dy = py - cy, qx = q.first - cx, qy = q.second - cy;
    if (dx * qx + dy * qy <= 0) return 1e9;
    return std::abs(dx * qy - dy * qx) / std::hypot(dx, dy);
}

// The two ends of an arc, left one first: the pixels of the arc with only one
// arc neighbour.
std::vector<std::pair<int, int>> extremos(const Pixeles& arco) {
    std::vector<std::pair<int, int>> r;
    for (auto [x, y] : arco) {
        int vecinos = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && arco.count({x + dx, y + dy})) ++vecinos;
        if (vecinos == 1) r.push_back({x, y});
    }
    return r;
}

TEST_F(Primitivas, BocaTristeEsUnCeno) {
    // Counter-clockwise from the ray through (65,190) to the one through
    // (55,190): the top of a tall ellipse, an arch.
    const Pixeles a = arco(50, 185, 70, 250, 65, 190, 55, 190);
    const Pixeles elipse = borde_elipse(50, 185, 70, 250);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(std::includes(elipse.begin(), elipse.end(), a.begin(), a.end()));
    EXPECT_TRUE(conexo(a));
    const double cy = 217.5;
    for (auto [x, y] : a) EXPECT_LT(y, cy);
    EXPECT_TRUE(a.count({60, 185}));  // the top of the arch
    const Caja c = caja(a);
    EXPECT_EQ(c.y0, 185);
    EXPECT_GE(c.x0, 54);
    EXPECT_LE(c.x1, 66);
    const auto ends = extremos(a);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_GT(ends[0].second, 186);  // the ends hang below the top
    EXPECT_GT(ends[1].second, 186);
    EXPECT_LT(a_rayo(60, cy, 55, 190, ends[0]), 1.0);
    EXPECT_LT(a_rayo(60, cy, 65, 190, ends[1]), 1.0);
}

TEST_F(Primitivas, BocaAlegreEsUnaSonrisa) {
    // From the ray through (55,182), lower left, counter-clockwise past the
    // bottom to the ray through (65,182), lower right: a cup.
    const Pixeles a = arco(50, 170, 70, 190, 55, 182, 65, 182);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(conexo(a));
    for (auto [x, y] : a) EXPECT_GT(y, 180);
    EXPECT_TRUE(a.count({60, 190}));
    EXPECT_FALSE(a.count({60, 170}));
    EXPECT_FALSE(a.count({50, 180}));
    const auto ends = extremos(a);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_LT(a_rayo(60, 180, 55, 182, ends[0]), 1.0);
    EXPECT_LT(a_rayo(60, 180, 65, 182, ends[1]), 1.0);
}

TEST_F(Primitivas, ArcoYSuComplementoHacenLaElipse) {
    const Pixeles elipse = borde_elipse(200, 100, 260, 140);
    for (auto [x3, y3, x4, y4] : {std::array{260, 100, 200, 100}, std::array{230, 90, 231, 140},
                                  std::array{100, 120, 300, 121}}) {
        SCOPED_TRACE(::testing::Message() << x3 << "," << y3 << " " << x4 << "," << y4);
        const Pixeles ida = arco(200, 100, 260, 140, x3, y3, x4, y4);
        const Pixeles vuelta = arco(200, 100, 260, 140, x4, y4, x3, y3);
        Pixeles juntos = ida;
        juntos.insert(vuelta.begin(), vuelta.end());
        EXPECT_EQ(juntos, elipse);
        EXPECT_LE(ida.size() + vuelta.size() - elipse.size(), 4u);  // the shared ends only
    }
    // The first one runs from the upper right over the top to the upper left.
    const Pixeles arriba = arco(200, 100, 260, 140, 260, 100, 200, 100);
    EXPECT_TRUE(arriba.count({230, 100}));
    EXPECT_FALSE(arriba.count({230, 140}));
    // Start and end on the same ray: the whole ellipse.
    EXPECT_EQ(arco(200, 100, 260, 140, 250, 110, 270, 100), elipse);
}

// ---- Rectangles, lines, pixels ---------------------------------------------

TEST_F(Primitivas, RectangulosRecortados) {
    struct Caso {
        Relleno r;
        int x1, y1, x2, y2;
        std::size_t pixeles;
        Caja caja;
    };
    const Caso casos[] = {
        {Relleno::lleno, 10, 20, 14, 22, 15, {10, 20, 14, 22}},
        {Relleno::lleno, 14, 22, 10, 20, 15, {10, 20, 14, 22}},
        {Relleno::borde, 10, 24, 14, 20, 16, {10, 20, 14, 24}},
        {Relleno::borde, 10, 20, 14, 20, 5, {10, 20, 14, 20}},
        {Relleno::borde, 10, 20, 10, 24, 5, {10, 20, 10, 24}},
        {Relleno::borde, 10, 20, 14, 21, 10, {10, 20, 14, 21}},
        {Relleno::borde, 0, 0, 639, 479, 2 * 640 + 2 * 478, {0, 0, 639, 479}},
        {Relleno::lleno, 630, 470, 700, 500, 100, {630, 470, 639, 479}},
        // Only the right and bottom edges of this one are on the screen.
        {Relleno::borde, -5, -5, 10, 10, 21, {0, 0, 10, 10}},
        {Relleno::lleno, -100, 479, 1000, 600, 640, {0, 479, 639, 479}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        g.poner_modo(18);
        g.poner_color(9);
        g.rectangulo(c.r, c.x1, c.y1, c.x2, c.y2);
        const Pixeles p = pintados();
        EXPECT_EQ(p.size(), c.pixeles);
        EXPECT_EQ(caja(p), c.caja);
    }
    g.poner_modo(18);
    g.rectangulo(Relleno::borde, -5, -5, 10, 10);
    EXPECT_EQ(filas(0, 0, 12, 1), (std::vector<std::string>{"000000000090"}));
    g.poner_modo(18);
    g.rectangulo(Relleno::borde, -10, -10, 650, 490);  // every edge off the screen
    g.rectangulo(Relleno::lleno, 640, 0, 700, 479);
    g.rectangulo(Relleno::lleno, 0, -20, 639, -1);
    EXPECT_TRUE(pintados().empty());
}

TEST_F(Primitivas, LineasConAmbosExtremos) {
    struct Caso {
        int x0, y0, x1, y1;
        std::size_t pixeles;
    };
    for (const Caso& c : {Caso{10, 10, 20, 15, 11}, Caso{20, 15, 10, 10, 11}, Caso{5, 5, 5, 30, 26},
                          Caso{7, 7, 7, 7, 1}, Caso{30, 40, 10, 60, 21}, Caso{-5, 5, 5, 5, 6},
                          Caso{630, 475, 650, 475, 10}}) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        g.poner_modo(18);
        g.poner_color(2);
        g.mover_a(c.x0, c.y0);
        g.linea_a(c.x1, c.y1);
        EXPECT_EQ(g.posicion().x, c.x1);
        EXPECT_EQ(g.posicion().y, c.y1);
        const Pixeles p = pintados();
        EXPECT_EQ(p.size(), c.pixeles);
        EXPECT_EQ(p.count({c.x0, c.y0}), m.video.dentro(c.x0, c.y0) ? 1u : 0u);
        EXPECT_EQ(p.count({c.x1, c.y1}), m.video.dentro(c.x1, c.y1) ? 1u : 0u);
        EXPECT_TRUE(conexo(p));
    }
    // Lines chain from the current position.
    g.poner_modo(18);
    g.mover_a(100, 100);
    g.linea_a(110, 100);
    g.linea_a(110, 110);
    EXPECT_EQ(pintados().size(), 21u);
}

TEST_F(Primitivas, PixelesFueraDeLaPantallaNoSePintan) {
    g.poner_color(4);
    for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-32768, 32767}})
        g.pixel(x, y);
    EXPECT_TRUE(pintados().empty());
    g.pixel(639, 479);
    g.pixel(0, 0);
    EXPECT_EQ(pintados(), (Pixeles{{0, 0}, {639, 479}}));
}

TEST_F(Primitivas, EnModoTextoNoSeDibujaNada) {
    auto* imagen = capturar(0, 0, 9, 9);
    ASSERT_NE(g.poner_modo(plataforma::Video::modo_inicial), 0);
    g.poner_color(14);
    g.rectangulo(Relleno::lleno, 0, 0, 100, 100);
    g.rectangulo(Relleno::borde, 0, 0, 100, 100);
    g.elipse(Relleno::lleno, 0, 0, 100, 100);
    g.elipse(Relleno::borde, 0, 0, 100, 100);
    g.arco(0, 0, 100, 100, 0, 0, 100, 0);
    g.pixel(5, 5);
    g.mover_a(0, 0);
    g.linea_a(50, 60);
    g.poner_imagen(0, 0, m.monton.bloque(imagen), Accion::preset);
    EXPECT_TRUE(pintados().empty());
    EXPECT_EQ(g.posicion().x, 50);  // the position still moves
    EXPECT_EQ(g.posicion().y, 60);
}

// ---- Images -------------------------------------------------------------------

TEST_F(Primitivas, TamanosDeLasImagenesDelJuego) {
    struct Caso {
        int x1, y1, x2, y2, ancho, alto;
    };
    for (const Caso& c : {Caso{30, 161, 90, 199, 61, 39}, Caso{30, 160, 87, 199, 58, 40},
                          Caso{318, 459, 342, 477, 25, 19}, Caso{0, 0, 271, 291, 272, 292}}) {
        const std::int64_t t = plataforma::Grafico::tamano_imagen(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(t, 4 + (c.ancho + 1) / 2 * c.alto);
        EXPECT_LT(t, 65536);  // the heap gets its low 16 bits
        auto* b = capturar(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(b[0] | b[1] << 8, c.ancho);
        EXPECT_EQ(b[2] | b[3] << 8, c.alto);
    }
}

// Rectangles as large as 16-bit corners make them: the size does not
// overflow, and the library's 32-bit result keeps its low 16 bits.
TEST(Imagenes, ElTamanoDeLosRectangulosMasGrandes) {
    struct Caso {
        int x1, y1, x2, y2;
        std::int64_t bytes;
    };
    for (const Caso& c :
         {Caso{-32768, -32768, 32767, 32767, 4 + 32768LL * 65536},
          Caso{32767, 32767, -32768, -32768, 4 + 32768LL * 65536},
          Caso{0, -32768, 0, 32767, 4 + 65536}, Caso{-32768, 0, 32767, 0, 4 + 32768},
          Caso{-32768, -32768, 32766, 32767, 4 + 32768LL * 65536}}) {
        EXPECT_EQ(plataforma::Grafico::tamano_imagen(c.x1, c.y1, c.x2, c.y2), c.bytes)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(Primitivas, LaImagenSePoneSoloSiCabeEntera) {
    g.poner_color(9);
    g.rectangulo(Relleno::lleno, 318, 459, 342, 477);
    auto* canon = capturar(318, 459, 342, 477);  // 25 x 19
    struct Caso {
        int x, y;
        bool pintada;
    };
    for (const Caso& c :
         {Caso{615, 100, true}, Caso{616, 100, false}, Caso{639, 100, false}, Caso{0, 461, true},
          Caso{0, 462, false}, Caso{-1, 100, false}, Caso{100, -1, false}, Caso{0, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        g.poner_modo(18);
        g.poner_imagen(c.x, c.y, m.monton.bloque(canon), Accion::pset);
        const Pixeles p = pintados();
        if (c.pintada)
            EXPECT_EQ(caja(p), (Caja{c.x, c.y, c.x + 24, c.y + 18}));
        else
            EXPECT_TRUE(p.empty());
    }
}

TEST_F(Primitivas, LasCincoAcciones) {
    // A 5 x 1 image (odd width) over a row of known colours.
    const std::vector<int> imagen = {0, 5, 10, 15, 3}, fondo = {12, 12, 6, 9, 0};
    poner_fila(0, 0, imagen);
    auto* b = capturar(0, 0, 4, 0);
    struct Caso {
        Accion a;
        std::string fila;
    };
    for (const Caso& c :
         {Caso{Accion::pset, "05af3"}, Caso{Accion::preset, "fa50c"}, Caso{Accion::xor_, "c9c63"},
          Caso{Accion::or_, "cdef3"}, Caso{Accion::and_, "04290"}}) {
        SCOPED_TRACE(int(c.a));
        poner_fila(100, 50, fondo);
        g.poner_imagen(100, 50, m.monton.bloque(b), c.a);
        EXPECT_EQ(filas(99, 50, 7, 1), (std::vector<std::string>{"0" + c.fila + "0"}));
    }
    // An action code the library does not know draws nothing.
    poner_fila(100, 50, fondo);
    g.poner_imagen(100, 50, m.monton.bloque(b), Accion(7));
    EXPECT_EQ(filas(100, 50, 5, 1), (std::vector<std::string>{"cc690"}));
}

TEST_F(Primitivas, CapturaYVueltaAPoner) {
    // A pattern of every colour, odd width, put back elsewhere unchanged.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            g.poner_color((x * 3 + y * 5) & 15);
            g.pixel(200 + x, 300 + y);
        }
    auto* b = capturar(212, 308, 200, 300);  // corners in either order
    g.poner_imagen(400, 100, m.monton.bloque(b), Accion::pset);
    EXPECT_EQ(filas(400, 100, 13, 9), filas(200, 300, 13, 9));

    // Off-screen pixels come back as colour 0 and the rest keep their place.
    g.poner_modo(18);
    g.poner_color(6);
    g.rectangulo(Relleno::lleno, 0, 0, 2, 1);
    b = capturar(-2, -1, 2, 1);  // 5 x 3, the top row and two columns off the screen
    g.poner_color(1);
    g.rectangulo(Relleno::lleno, 300, 300, 310, 310);
    g.poner_imagen(301, 301, m.monton.bloque(b), Accion::pset);
    EXPECT_EQ(filas(300, 300, 7, 5),
              (std::vector<std::string>{"1111111", "1000001", "1006661", "1006661", "1111111"}));
}

TEST_F(Primitivas, BloquesCortosOMalos) {
    g.poner_color(13);
    g.rectangulo(Relleno::lleno, 0, 0, 60, 38);
    const std::size_t justo = std::size_t(plataforma::Grafico::tamano_imagen(0, 0, 60, 38));
    // A block too small for the capture is left as it was (the heap clears its
    // blocks, so the header still says 0 x 0) and draws nothing.
    for (std::size_t tam : {justo - 1, std::size_t(4), std::size_t(3), std::size_t(0)}) {
        SCOPED_TRACE(tam);
        auto* b = static_cast<std::uint8_t*>(m.monton.reservar(tam));
        auto bloque = m.monton.bloque(b);
        g.capturar(0, 0, 60, 38, bloque);
        EXPECT_TRUE(std::all_of(bloque.begin(), bloque.end(), [](auto v) { return v == 0; }));
        g.poner_imagen(300, 300, bloque, Accion::pset);
        EXPECT_EQ(m.video.pixel(300, 300), 0);
    }
    // Headers that the block cannot hold, or that describe no pixels.
    auto* b = static_cast<std::uint8_t*>(m.monton.reservar(20));
    auto bloque = m.monton.bloque(b);
    std::fill(bloque.begin(), bloque.end(), std::uint8_t(0xDD));
    for (auto [an, al] : {std::pair{100, 100}, {33, 1}, {0, 5}, {5, 0}, {65535, 65535}}) {
        SCOPED_TRACE(::testing::Message() << an << "x" << al);
        bloque[0] = std::uint8_t(an), bloque[1] = std::uint8_t(an >> 8);
        bloque[2] = std::uint8_t(al), bloque[3] = std::uint8_t(al >> 8);
        g.poner_imagen(300, 300, bloque, Accion::pset);
        EXPECT_EQ(m.video.pixel(300, 300), 0);
    }
    g.poner_imagen(300, 300, {}, Accion::pset);
    EXPECT_EQ(m.video.pixel(300, 300), 0);
    // The largest image that the 20 bytes hold: 32 x 1.
    bloque[0] = 32, bloque[1] = 0, bloque[2] = 1, bloque[3] = 0;
    g.poner_imagen(300, 300, bloque, Accion::pset);
    EXPECT_EQ(m.video.pixel(331, 300), 0xD);
}

// ---- The game's pictures --------------------------------------------------

void cara(plataforma::Grafico& g, int cabeza, int color_boca, bool triste) {
    g.poner_color(cabeza);
    g.elipse(Relleno::lleno, 45, 163, 75, 197);
    g.poner_color(15);
    g.elipse(Relleno::lleno, 53, 173, 58, 178);
    g.elipse(Relleno::lleno, 63, 173, 68, 178);
    g.poner_color(1);
    g.elipse(Relleno::borde, 53, 173, 58, 178);
    g.elipse(Relleno::borde, 63, 173, 68, 178);
    g.poner_color(color_boca);
    if (triste)
        g.arco(50, 185, 70, 250, 65, 190, 55, 190);
    else
        g.arco(50, 170, 70, 190, 55, 182, 65, 182);
    g.poner_color(0);
    g.pixel(55, 175);
    g.pixel(65, 175);
}

TEST_F(Primitivas, SpritesDeLaPartida) {
    // The set-up's drawing and captures, without its texts.
    cara(g, 12, 9, true);
    auto* triste = capturar(30, 161, 90, 199);
    for (int k = 1; k <= 15; ++k) {
        g.poner_color(k);
        g.rectangulo(Relleno::borde, k, k, 639 - k, 120 - k);
    }
    cara(g, 14, 1, false);
    const std::array<std::array<int, 5>, 5> canon = {{{12, 328, 460, 332, 464},
                                                      {2, 324, 464, 336, 467},
                                                      {9, 320, 467, 340, 472},
                                                      {5, 323, 472, 327, 475},
                                                      {5, 333, 472, 337, 475}}};
    for (auto [c, x1, y1, x2, y2] : canon) {
        g.poner_color(c);
        g.rectangulo(Relleno::lleno, x1, y1, x2, y2);
    }
    auto* cursor = capturar(318, 459, 342, 477);
    for (int x : {500, 540, 580}) g.poner_imagen(x, 30, m.monton.bloque(cursor), Accion::pset);
    auto* buffer = capturar(30, 160, 87, 199);
    g.poner_color(0);
    g.rectangulo(Relleno::lleno, 30, 161, 90, 199);
    // Nothing of the faces is left after the erase.
    for (int y = 161; y <= 199; ++y)
        for (int x = 30; x <= 90; ++x) ASSERT_EQ(m.video.pixel(x, y), 0);
    // The yellow head hides the frown: the target image is the smiling face.
    EXPECT_EQ(m.monton.bloque(buffer)[4 + 29 * (185 - 160) + (60 - 30) / 2], 0xEE);

    // The images where a match shows them.
    g.poner_imagen(0, 161, m.monton.bloque(buffer), Accion::pset);
    g.poner_imagen(200, 201, m.monton.bloque(triste), Accion::pset);
    // Side by side at the same height, the sad head sits one row higher.
    g.poner_imagen(300, 300, m.monton.bloque(buffer), Accion::pset);
    g.poner_imagen(360, 300, m.monton.bloque(triste), Accion::pset);
    g.poner_imagen(450, 459, m.monton.bloque(cursor), Accion::pset);
    EXPECT_TRUE(banco::igual_a_esperado(plataforma::imagen_de(m.video), "grafico_sprites"));
}

TEST_F(Primitivas, DibujoDelTitulo) {
    // The title picture without its texts, captured and slid.
    g.poner_color(6);
    g.mover_a(40, 77);
    g.linea_a(250, 77);
    g.poner_color(3);
    g.rectangulo(Relleno::borde, 1, 1, 270, 290);
    cara(g, 14, 1, false);
    g.poner_color(7);
    g.elipse(Relleno::borde, 80, 170, 85, 175);
    g.elipse(Relleno::borde, 90, 165, 100, 173);
    g.elipse(Relleno::borde, 110, 125, 250, 175);
    const std::int64_t tam = plataforma::Grafico::tamano_imagen(0, 0, 271, 291);
    ASSERT_LT(tam, 65536);
    auto* b = capturar(0, 0, 271, 291);
    for (int x = 1, y = 1; x <= 61;) {
        x += 6;
        y += 5;
        g.poner_imagen(x, y, m.monton.bloque(b), Accion::pset);
    }
    m.monton.liberar(b);
    EXPECT_TRUE(banco::igual_a_esperado(plataforma::imagen_de(m.video), "grafico_titulo"));
}

}  // namespace
