// Proportional fonts: the raster font reader, selection by options, drawing,
// and the heading typeface that the build makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "herramientas/fon/fnt.hpp"
#include "herramientas/fon/pcf.hpp"
#include "plataforma/maquina/fuentes.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/sdl/png.hpp"
#include "plataforma/maquina/video.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/grafico.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds bitmap fonts in memory, writes them to temporary folders and checks what the machine's
// font registry reads, selects and draws from them. Most tests follow one path: a made-up font is
// encoded by the font writer, saved, picked up by registrar, chosen by elegir and drawn by dibujar
// on a mode 18 screen, whose pixels are then compared. Registration has to come before selection,
// and selection before drawing. Other tests take installed or built font files instead, and the
// heading tests go through the game's graphics calls, passing their text and position in one
// global.
const fs::path carpeta_wine = "/usr/share/wine/fonts";

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start; callers test for that.
Bytes leer(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The stream closes on return, so the bytes are on disk before the caller registers the folder.
void escribir(const fs::path& ruta, const Bytes& b) {
    std::ofstream f(ruta, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A small made-up font: characters 'A'..'Z', each cell `ancho` (or, when
// proportional, ancho + its index % 3) wide and `alto` tall, framed by a
// one-pixel border with the index's bits down the middle.
fon::FuenteFnt inventada(std::string cara, int alto, int ancho, bool fija, int version = 0x300) {
    fon::FuenteFnt f;
    f.version = version;
    f.cara = std::move(cara);
    f.alto = alto;
    // The baseline row counted from the top of the cell; it leaves two rows below it.
    f.sube = alto - 2;
    f.fija = fija;
    f.primero = 'A';
    f.ultimo = 'Z';
    // Counted from `primero`, not a character code: 'X' - 'A' is 23. A font read back is checked
    // elsewhere against the character code itself.
    f.defecto = 'X' - 'A';
    for (int c = 0; c <= f.ultimo - f.primero; ++c) {
        fon::Celda celda;
        // With a base width of 6, 'A' is 6 wide, 'B' 7, 'C' 8 and 'D' 6 again. The width tests
        // below add up these numbers.
        celda.ancho = fija ? ancho : ancho + c % 3;
        celda.pixeles.assign(std::size_t(celda.ancho * alto), 0);
        for (int y = 0; y < alto; ++y)
            for (int x = 0; x < celda.ancho; ++x) {
                const bool borde = x == 0 || y == 0 || x == celda.ancho - 1 || y == alto - 1;
                // Five rows are enough for indices 0 to 25, so each letter has its own pattern.
                // 'A' is index 0 and has only its frame; 'X' is 23, binary 10111, and sets rows 1,
                // 2, 3 and 5 of the middle column.
                const bool bit = x == celda.ancho / 2 && y >= 1 && y <= 5 && ((c >> (y - 1)) & 1);
                celda.pixeles[std::size_t(y * celda.ancho + x)] = borde || bit;
            }
        f.celdas.push_back(std::move(celda));
    }
    return f;
}

// The order of the vector is the order of the fonts in the file, and so the order of the numbers
// they get when registered.
Bytes fon_de(const std::vector<fon::FuenteFnt>& fuentes) {
    std::vector<Bytes> fnts;
    for (const auto& f : fuentes) fnts.push_back(fon::escribir_fnt(f));
    return fon::escribir_fon(fnts, "PRUEBA", "FONTRES 100,96,96 : prueba");
}

// Every pixel that a text sets, drawn on a clear graphics screen.
std::vector<std::uint8_t> dibujo(const plataforma::Fuentes& fuentes, int x, int y,
                                 std::string_view texto, int* ancho = nullptr) {
    // Each call starts from its own screen, so two results can be compared directly. The text is
    // drawn in colour 14, so a pixel that is not zero was set by the text. The pixels are copied
    // out because the screen dies on return.
    plataforma::Video v;
    v.poner_modo(18);
    const int a = fuentes.dibujar(v, x, y, 14, texto);
    if (ancho) *ancho = a;
    return {v.pixeles().begin(), v.pixeles().end()};
}

// The part of a screen between two corners (the first included, the second not).
plataforma::ImagenRgb recorte(const plataforma::ImagenRgb& p, int x0, int y0, int x1, int y1) {
    plataforma::ImagenRgb r;
    r.ancho = x1 - x0;
    r.alto = y1 - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) r.pixeles.push_back(p.en(x, y));
    return r;
}

// The starting corners are inverted: 1 << 20 lies beyond the screens used here and -1 before them,
// so the first pixel found sets all four sides. With no pixel found x1 stays -1, which is what
// vacia() tests.
struct Caja {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // x1, y1 included
    std::set<std::uint32_t> colores;
    bool vacia() const { return x1 < 0; }
};

// The box around every pixel that is not black, and their colours.
Caja tinta(const plataforma::ImagenRgb& p) {
    Caja c;
    for (int y = 0; y < p.alto; ++y)
        for (int x = 0; x < p.ancho; ++x)
            if (p.en(x, y) != 0) {
                c.x0 = std::min(c.x0, x), c.y0 = std::min(c.y0, y);
                c.x1 = std::max(c.x1, x), c.y1 = std::max(c.y1, y);
                c.colores.insert(p.en(x, y));
            }
    return c;
}

// ---- real Windows raster fonts -------------------------------------------------

TEST(Fuentes, LasDeWineSeRegistranTodas) {
    std::vector<fs::path> archivos;
    for (const auto& e : fs::directory_iterator(carpeta_wine))
        if (e.path().extension() == ".fon") archivos.push_back(e.path());
    ASSERT_FALSE(archivos.empty()) << "fonts-wine is not installed";
    int total = 0;
    for (const auto& a : archivos) {
        // Each file gets a folder of its own, so the count and the faces checked below belong to
        // it alone and one that fails is not hidden by its neighbours.
        const fs::path carpeta = banco::carpeta_temporal("wine_una");
        fs::copy_file(a, carpeta / a.filename());
        plataforma::Fuentes f;
        const int n = f.registrar(carpeta, "*.fon");
        EXPECT_GT(n, 0) << a;
        for (std::size_t i = 0; i < f.cuantas(); ++i) {
            EXPECT_FALSE(f.fuente(i).cara.empty()) << a;
            EXPECT_GT(f.fuente(i).alto, 0) << a;
        }
        // A failed registration returns a negative number, which must not take away from the fonts
        // already counted.
        total += std::max(n, 0);
    }
    // All at once, through an upper-case pattern.
    plataforma::Fuentes todas;
    // The sum of the separate registrations has to come out again from the whole folder, which
    // also shows that the pattern ignores case.
    EXPECT_EQ(todas.registrar(carpeta_wine, "*.FON"), total);
}

TEST(Fuentes, TextoEnUnaDeWine) {
    plataforma::Fuentes f;
    ASSERT_GT(f.registrar(carpeta_wine, "sserife.fon"), 0);
    const int n = f.elegir("t'MS Sans Serif' h16");
    ASSERT_GE(n, 0);
    EXPECT_FALSE(f.elegida()->fija);
    plataforma::Video v;
    v.poner_modo(18);
    // 0x01 lies outside the font's range: it draws the default character, a box.
    const int ancho = f.dibujar(v, 4, 4, 12, "Tirometro: 015 PUNTOS \xA1Hola! \x01\x80");
    // The advance returned by drawing must agree with the measuring function, also for characters
    // that fall back to the default.
    EXPECT_EQ(ancho, f.elegida()->ancho_texto("Tirometro: 015 PUNTOS \xA1Hola! \x01\x80"));
    const auto p = recorte(plataforma::imagen_de(v), 0, 0, 260, 24);
    const Caja c = tinta(p);
    // Colour 12 is 0xFF5555 in the standard palette. A single colour in the set means that nothing
    // but the text's own ink was drawn.
    EXPECT_EQ(c.colores, std::set<std::uint32_t>{0xFF5555});
    EXPECT_GE(c.x0, 4);
    // The box includes its last pixel while the text's width is a count, so the last column
    // allowed is 4 + ancho - 1.
    EXPECT_LT(c.x1, 4 + ancho);
    EXPECT_GE(c.y0, 4);
    EXPECT_LT(c.y1, 4 + 16);
    EXPECT_TRUE(banco::igual_a_esperado(p, "fuentes_wine"));
}

// ---- the heading typeface that the build makes -----------------------------------

TEST(Fuentes, LaDeTitulosTieneLosGlifosDeSuFuente) {
    const auto bytes = leer(QUIMPO_TMSRMN);
    ASSERT_FALSE(bytes.empty()) << QUIMPO_TMSRMN;
    const auto leidas = plataforma::leer_fuentes(bytes);
    ASSERT_TRUE(leidas.has_value());
    ASSERT_EQ(leidas->size(), 1u);
    const plataforma::Fuente& f = leidas->front();
    EXPECT_EQ(f.cara, "Tms Rmn");
    EXPECT_FALSE(f.fija);

    const auto fuente = fon::leer_archivo(QUIMPO_TIMES_PCF);
    ASSERT_TRUE(fuente.has_value());
    const auto pcf = fon::leer_pcf(*fuente);
    ASSERT_TRUE(pcf.has_value());
    EXPECT_EQ(f.primero, 32);
    EXPECT_EQ(f.ultimo, 255);
    // Here the default is a character code, 32, and not an index counted from the first character
    // as in the font writer's structure.
    EXPECT_EQ(f.defecto, ' ');

    int con_tinta = 0;
    for (int c = f.primero; c <= f.ultimo; ++c) {
        const auto g = pcf->glifos.find(c);
        // A character that the source lacks is expected to look like the source's space.
        const fon::GlifoPcf& origen = g != pcf->glifos.end() ? g->second : pcf->glifos.at(' ');
        const auto& glifo = f.glifo(std::uint8_t(c));
        // The cell is the advance wide; only ink sticking out of it (one pixel of
        // '/' on the left, of 'I' with circumflex on the right) widens it.
        const int corrido = std::max(0, -origen.izquierda);
        // `corrido` moves the whole glyph right when its ink starts left of the origin. For
        // example, an advance of 5 with ink from -1 to 5 gives a shift of 1 and a cell of 6; with
        // ink from 1 to 4 there is no shift and the cell is the advance, 5.
        const int ancho = std::max(origen.avance, origen.derecha) + corrido;
        ASSERT_EQ(glifo.ancho, ancho) << "character " << c;
        if (c != '/' && c != 0xCE) {
            EXPECT_EQ(glifo.ancho, origen.avance) << "character " << c;
        }
        // Every pixel of the cell against the source glyph placed by its bearings
        // on the common baseline; no ink of the source falls outside the cell.
        int tinta_origen = 0, tinta_celda = 0;
        for (int y = 0; y < origen.alto_tinta(); ++y)
            for (int x = 0; x < origen.ancho_tinta(); ++x) tinta_origen += origen.punto(x, y);
        for (int y = 0; y < f.alto; ++y)
            for (int x = 0; x < glifo.ancho; ++x) {
                // Goes back from a cell pixel to the source's ink. With a left bearing of 2 and no
                // shift, column 2 is ink column 0; with a bearing of -1 and a shift of 1, column 0
                // is. Vertically, a glyph rising 10 above a baseline at row 14 starts at row 4.
                const int ox = x - corrido - origen.izquierda, oy = y - (f.sube - origen.sube);
                const bool esperado = ox >= 0 && ox < origen.ancho_tinta() && oy >= 0 &&
                                      oy < origen.alto_tinta() && origen.punto(ox, oy);
                ASSERT_EQ(f.punto(glifo, x, y), esperado)
                    << "character " << c << " at " << x << "," << y;
                tinta_celda += esperado;
            }
        // The pixel comparison only visits the cell, so ink of the source lying outside it would
        // go unnoticed there; comparing the two totals finds it.
        EXPECT_EQ(tinta_celda, tinta_origen) << "ink of character " << c << " lost";
        con_tinta += tinta_origen > 0;
    }
    // Missing characters are compared with the space, so a nearly empty source would pass
    // everything above. This requires real ink in more than 180 of the 224 characters.
    EXPECT_GT(con_tinta, 180);
}

// The game's own calls, as its set-up and its high-score screens make them.
struct Titular {
    std::string texto;
    int x, y;
    quimpo::coordenada_xy despues{};
};
// The function handed to the test bench takes no arguments, so its input and the position it
// reports travel through this variable. Each run overwrites it: read `despues` before starting
// another.
Titular titular_actual{"", 0, 0};

// The order matters: fonts are registered, then one is chosen, then the text is drawn at the
// position set before. The results of registering and choosing are ignored, so the run goes on
// without fonts, which SinArchivosDeFuentesNoHayTitular relies on.
int dibujar_titular() {
    using namespace quimpo;
    _setvideomode(18);
    _setcolor(12);
    _moveto(std::int16_t(titular_actual.x), std::int16_t(titular_actual.y));
    _registerfonts("*.fon");
    _setfont("t'tms rmn'");
    _outgtext(titular_actual.texto.c_str());
    _unregisterfonts();
    // _moveto returns the position it replaces, so this move to the corner serves to read where
    // the text left it.
    titular_actual.despues = _moveto(0, 0);
    // What the set-up draws next still appears.
    _setcolor(9);
    _setpixel(600, 300);
    return 0;
}

// Runs the drawing in a fresh folder that holds the heading font only when asked. The copy has an
// upper-case name although the program asks for "*.fon", so the run also depends on matching
// without regard to case.
banco::Resultado titular(const std::string& texto, int x, int y, bool con_fuentes) {
    // Assigning a whole new value also clears `despues` from the run before.
    titular_actual = {texto, x, y};
    banco::Opciones o;
    o.maquina.carpeta = banco::carpeta_temporal("titular");
    if (con_fuentes) fs::copy_file(QUIMPO_TMSRMN, o.maquina.carpeta / "TMSRMN.FON");
    return banco::ejecutar(dibujar_titular, banco::Guion{}, o);
}

TEST(Fuentes, TitularDeLaPancarta) {
    const auto r = titular("  DALE  A  GUMO ", 50, 30, true);
    ASSERT_TRUE(r.bien()) << r.error;
    // The cut stops at row 120, which leaves out the pixel drawn at row 300; its colour would
    // otherwise join the heading's in the set checked below.
    const auto pancarta = recorte(r.final, 0, 0, 640, 121);
    const Caja c = tinta(pancarta);
    ASSERT_FALSE(c.vacia());
    EXPECT_EQ(c.colores, std::set<std::uint32_t>{0xFF5555});
    EXPECT_GE(c.x0, 50);
    EXPECT_GE(c.y0, 30);
    EXPECT_LT(c.y1, 80) << "the heading reaches the score line";
    EXPECT_LT(c.x1, 500) << "the heading reaches the life icons";
    // The position moved right by the text's width.
    EXPECT_GT(titular_actual.despues.x, c.x1);
    EXPECT_EQ(titular_actual.despues.y, 30);
    // Colour 9, drawn after the fonts were released: drawing goes on working without them.
    EXPECT_EQ(r.final.en(600, 300), 0x5555FFu);
    EXPECT_TRUE(banco::igual_a_esperado(pancarta, "fuentes_pancarta"));
}

TEST(Fuentes, TitularesDeLosCampeones) {
    for (const std::string texto : {"  INTRODUCE  TU  NOMBRE  CAMPEON:", "LOS CAMPEONES SON:"}) {
        const auto r = titular(texto, 20, 50, true);
        ASSERT_TRUE(r.bien()) << r.error;
        // Cut at row 200 for the same reason: the pixel at (600, 300) would stretch the box.
        const Caja c = tinta(recorte(r.final, 0, 0, 640, 200));
        ASSERT_FALSE(c.vacia()) << texto;
        EXPECT_GE(c.x0, 20) << texto;
        EXPECT_GE(c.y0, 50) << texto;
        EXPECT_LT(c.y1, 96) << texto;
        EXPECT_LT(c.x1, 625) << texto;  // inside the champions' innermost frame
    }
    const auto r = titular("  INTRODUCE  TU  NOMBRE  CAMPEON:", 20, 50, true);
    EXPECT_TRUE(banco::igual_a_esperado(recorte(r.final, 0, 40, 640, 100), "fuentes_campeon"));
}

TEST(Fuentes, SinArchivosDeFuentesNoHayTitular) {
    const auto r = titular("  DALE  A  GUMO ", 50, 30, false);
    ASSERT_TRUE(r.bien()) << r.error;
    // Only the pixel drawn after the heading: the position stayed where it was.
    const Caja c = tinta(r.final);
    // All four sides fall on one point, so the screen holds exactly the one pixel set after the
    // heading.
    EXPECT_EQ(c.x0, 600);
    EXPECT_EQ(c.y0, 300);
    EXPECT_EQ(c.x1, 600);
    EXPECT_EQ(c.y1, 300);
    EXPECT_EQ(titular_actual.despues.x, 50);
    EXPECT_EQ(titular_actual.despues.y, 30);
}

// ---- selection ----------------------------------------------------------------------

class Eleccion : public ::testing::Test {
  protected:
    // After this, number 0 is "Prueba" 10 high, number 1 "Prueba" 20 high in the older 2.0 format,
    // and number 2 the fixed "Fija" 16 high. The tests use these numbers. The other two files do
    // not match "*.fon" and must not be counted.
    void SetUp() override {
        carpeta = banco::carpeta_temporal("eleccion");
        // Registered in the order of the file names.
        escribir(carpeta / "a.fon", fon_de({inventada("Prueba", 10, 6, false),
                                            inventada("Prueba", 20, 12, false, 0x200)}));
        escribir(carpeta / "b.FON", fon_de({inventada("Fija", 16, 8, true)}));
        escribir(carpeta / "c.fnt", fon::escribir_fnt(inventada("Suelta", 12, 7, false)));
        escribir(carpeta / "nota.txt", {'n', 'o'});
        ASSERT_EQ(f.registrar(carpeta, "*.fon"), 3);
    }
    fs::path carpeta;
    plataforma::Fuentes f;
};

TEST_F(Eleccion, PorOpciones) {
    // Without `b` every option given must hold, and the lowest number wins. w13 finds number 1,
    // whose cells average 12.96 wide, and w7 number 0, averaging 6.96. With `b` the nearest size
    // is taken: for h17, 20 is 3 away and 10 is 7 away, so number 1; for h14 it is number 0. Even
    // `b` does not replace a face that is missing, and one malformed option fails the whole
    // string.
    const struct {
        const char* opciones;
        int numero;
    } casos[] = {
        {"t'prueba'", 0},
        {"T'PRUEBA'", 0},
        {"t'prueba' h20", 1},
        {"t'prueba'h20", 1},
        {"h16", 2},
        {"f", 2},
        {"p h20", 1},
        {"w13", 1},
        {"w8 f", 2},
        {"w7", 0},
        {"n1", 1},
        {"r n2 t'fija'", 2},
        {"t'prueba' h17 b", 1},
        {"t'prueba' h14 b", 0},
        {"h15b", 2},
        {"t'prueba' h30 w1 b", 1},
        {"b", 0},
        {"", 0},
        {"n1 t'fija'", -1},
        {"t'nada'", -1},
        {"h99", -1},
        {"v", -1},
        {"t'fija' p", -1},
        {"t'nada' b", -1},
        {"n7", -1},
        {"x", -1},
        {"t'prueba' z", -1},
        {"t'prueba", -1},
        {"h", -1},
        {"tprueba", -1},
    };
    for (const auto& c : casos) {
        // Starts each case from number 2, so that a failed selection has a known font to leave in
        // place, not one chosen by the case before.
        ASSERT_EQ(f.elegir("n2"), 2);
        EXPECT_EQ(f.elegir(c.opciones), c.numero) << c.opciones;
        // A failed selection leaves the current font.
        EXPECT_EQ(f.elegida(), &f.fuente(c.numero < 0 ? 2 : std::size_t(c.numero))) << c.opciones;
    }
}

TEST_F(Eleccion, RegistrarAnadeYLiberarLasQuita) {
    // New fonts go after those already there, so numbers 0 to 2 keep their meaning and this one
    // becomes 3.
    EXPECT_EQ(f.registrar(carpeta, "*.fnt"), 1);
    EXPECT_EQ(f.cuantas(), 4u);
    EXPECT_EQ(f.elegir("t'suelta'"), 3);
    EXPECT_EQ(f.registrar(carpeta, "*.fon"), 3);  // a second time adds them again
    EXPECT_EQ(f.cuantas(), 7u);
    // Both pointers are taken after the list has grown, so the selection must still lead to entry
    // 3 wherever the entries are now stored.
    EXPECT_EQ(f.elegida(), &f.fuente(3));

    f.liberar();
    EXPECT_EQ(f.cuantas(), 0u);
    EXPECT_FALSE(f.hay_elegida());
    EXPECT_EQ(f.elegir("t'prueba'"), -1);
    // Empty options pick number 0 when there are fonts; with none registered they fail as well.
    EXPECT_EQ(f.elegir(""), -1);
    // Starts at -1, so the 0 checked below has to come from the drawing call.
    int ancho = -1;
    const auto nada = dibujo(f, 10, 10, "ABC", &ancho);
    EXPECT_EQ(ancho, 0);
    EXPECT_EQ(std::count(nada.begin(), nada.end(), 0), std::ptrdiff_t(nada.size()));

    // Numbering starts again from 0 after a release.
    EXPECT_EQ(f.registrar(carpeta, "*.fon"), 3);
    EXPECT_EQ(f.elegir("t'prueba'"), 0);
    // A missing folder and a pattern that matches no file both give a negative result, not zero.
    EXPECT_LT(f.registrar(carpeta / "no_existe", "*.fon"), 0);
    EXPECT_LT(f.registrar(carpeta, "*.xyz"), 0);
}

TEST(Fuentes, PatronesComoEnDos) {
    // The whole name must match, `?` takes exactly one character and `*` any number, none
    // included. "abcbc" against "a*bc" needs the star to be tried again: stopping at the first
    // "bc" would leave two characters over.
    const struct {
        const char* nombre;
        const char* patron;
        bool coincide;
    } casos[] = {
        {"TIMES.FON", "*.fon", true}, {"tmsrmn.fon", "*.fon", true}, {"a.fon.bak", "*.fon", false},
        {"fon", "*.fon", false},      {".fon", "*.fon", true},       {"x.fnt", "*.f?t", true},
        {"x.ft", "*.f?t", false},     {"abc", "a*c", true},          {"abcbc", "a*bc", true},
        {"ab", "a*b*", true},         {"b.fon", "a*.fon", false},    {"TMS.FON", "tms.fon", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(plataforma::coincide_patron(c.nombre, c.patron), c.coincide)
            << c.nombre << " " << c.patron;
}

// ---- drawing ------------------------------------------------------------------------

TEST(Fuentes, DibujoSoloDeLosPuntosYRecortado) {
    const fs::path carpeta = banco::carpeta_temporal("dibujo");
    escribir(carpeta / "p.fon", fon_de({inventada("Prueba", 10, 6, false)}));
    plataforma::Fuentes f;
    ASSERT_EQ(f.registrar(carpeta, "*.fon"), 1);
    ASSERT_EQ(f.elegir("t'prueba'"), 0);
    const plataforma::Fuente& fu = *f.elegida();

    plataforma::Video v;
    v.poner_modo(18);
    // Relative to the text this is column 3, row 4 of 'A': the middle column, where other letters
    // may have ink, but index 0 has no bits. A drawing that filled its background would overwrite
    // the 3.
    v.poner_pixel(13, 14, 3);  // inside the first cell, where its glyph has no ink
    const int ancho = f.dibujar(v, 10, 10, 7, "AB");
    // 'A' is 6 wide and 'B' 7, so the text advances 13 and the second cell starts at x = 16.
    EXPECT_EQ(ancho, fu.glifo('A').ancho + fu.glifo('B').ancho);
    EXPECT_EQ(v.pixel(10, 10), 7);                        // the frame's corner
    EXPECT_EQ(v.pixel(13, 14), 3);                        // the background stays
    EXPECT_EQ(v.pixel(10 + fu.glifo('A').ancho, 10), 7);  // the second cell follows

    // Outside the range: the default character, 'X'.
    int a1 = 0, a2 = 0;
    // 'a' lies after 'Z', and the other two bytes before and after the range too. Each must become
    // an 'X' 8 wide, so both the pixels and the width equal those of "XXX".
    EXPECT_EQ(dibujo(f, 30, 30, "a\x01\xFF", &a1), dibujo(f, 30, 30, "XXX", &a2));
    EXPECT_EQ(a1, a2);

    // Clipped at every edge, without wrapping round.
    for (const auto& [x, y] :
         {std::pair{-4, -4}, {636, 475}, {-1000, 200}, {700, 100}, {100, 479}}) {
        int a = 0;
        const auto p = dibujo(f, x, y, "ABCD", &a);
        // Clipping does not shorten the result: it is 6 + 7 + 8 + 6 = 27 even when no pixel is
        // visible.
        EXPECT_EQ(a, ancho + fu.glifo('C').ancho + fu.glifo('D').ancho);
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px)
                if (p[std::size_t(py * 640 + px)]) {
                    // A pixel that wrapped round would show up here: from (636, 475), a column
                    // past 639 would land at the left edge, where px is less than x. For x = -1000
                    // and x = 700 the condition cannot hold on the screen, so there any pixel
                    // fails.
                    ASSERT_TRUE(px >= x && px < x + a && py >= y && py < y + fu.alto)
                        << x << "," << y << ": pixel " << px << "," << py;
                }
    }
    // Far off the screen nothing at all is drawn.
    const auto lejos = dibujo(f, 100, -50, "ABC");
    // The cells are 10 high, so from y = -50 they end at row -41.
    EXPECT_EQ(std::count(lejos.begin(), lejos.end(), 0), std::ptrdiff_t(lejos.size()));
}

// ---- damaged files ------------------------------------------------------------------

// Field offsets in the test files.
std::uint32_t le32(const Bytes& b, std::size_t en) {
    // Lowest byte first. Each byte is widened to unsigned before the shift; as a signed int, a
    // high byte of 0x80 or more shifted by 24 would not fit.
    return std::uint32_t(b[en]) | std::uint32_t(b[en + 1]) << 8 | std::uint32_t(b[en + 2]) << 16 |
           std::uint32_t(b[en + 3]) << 24;
}
unsigned le16(const Bytes& b, std::size_t en) {
    return unsigned(b[en]) | unsigned(b[en + 1]) << 8;
}
// Overwrites two bytes in place, lowest first, and drops anything above 16 bits. Both bytes must
// already exist, since the vector does not grow.
void pon16(Bytes& b, std::size_t en, unsigned v) {
    b[en] = std::uint8_t(v), b[en + 1] = std::uint8_t(v >> 8);
}
void pon32(Bytes& b, std::size_t en, std::uint32_t v) {
    pon16(b, en, v & 0xFFFF), pon16(b, en + 2, v >> 16);
}

// Where things are in an NE font file.
struct Mapa {
    // All four are offsets from the start of the file, so the cases can patch bytes with them
    // directly.
    std::size_t ne, recursos, entrada_fuente, fnt;  // fnt: where the first FONT starts
};
// Follows the offsets without checking any bound, so it may only be given an intact file that
// holds a font resource. The damaged copies are changed using the map of the good one.
Mapa mapa_de(const Bytes& b) {
    Mapa m{};
    m.ne = le32(b, 0x3C);
    // The NE header gives the resource table's place relative to itself, not to the file.
    m.recursos = m.ne + le16(b, m.ne + 0x24);
    const unsigned corr = le16(b, m.recursos);
    // The table starts with the alignment shift, then come blocks of one resource type each: 8
    // bytes of heading, with the count at +2, and 12 bytes per resource. The loop skips whole
    // blocks until the type is 0x8008, the one for fonts.
    std::size_t p = m.recursos + 2;
    while (le16(b, p) != 0x8008) p += 8 + 12 * le16(b, p + 2);
    m.entrada_fuente = p + 8;
    // Resource offsets are stored in units of 1 << shift: with a shift of 4, a stored 0x20 means
    // byte 0x200.
    m.fnt = std::size_t(le16(b, m.entrada_fuente)) << corr;
    return m;
}

TEST(Fuentes, ArchivosDanadosSeSaltanEnteros) {
    // The damaged file holds two fonts: "Rota" in FNT 3.0, then "Rota" in 2.0.
    const Bytes bueno =
        fon_de({inventada("Rota", 14, 7, false), inventada("Rota", 9, 5, true, 0x200)});
    const Bytes suelto = fon::escribir_fnt(inventada("Rota", 14, 7, false, 0x200));
    const Mapa m = mapa_de(bueno);
    const std::size_t fnt = m.fnt, tabla = fnt + 148;  // 3.0 header, then the character table
    const std::size_t tam_fnt = le32(bueno, fnt + 2);

    using Cambio = std::function<void(Bytes&)>;
    // The length is captured by value, because the function returned is called long after this one
    // has ended.
    auto cortar = [](std::size_t n) { return Cambio([n](Bytes& b) { b.resize(n); }); };
    // Each case takes a good file and damages one thing, so a refusal can be put down to that.
    // Table entries are 6 bytes in format 3.0 (width, then a 4-byte offset) and 4 bytes in 2.0;
    // tabla + 6 * 3 + 2 is thus the bitmap offset of 'D'. A second font resource's entry is 12
    // bytes after the first.
    const struct {
        const char* caso;
        const Bytes* base;
        Cambio cambio;
    } casos[] = {
        {"empty", &bueno, cortar(0)},
        {"cut in the MZ header", &bueno, cortar(0x30)},
        {"cut in the NE header", &bueno, cortar(m.ne + 0x20)},
        {"cut in the resource table", &bueno, cortar(m.recursos + 3)},
        {"cut in a resource entry", &bueno, cortar(m.entrada_fuente + 5)},
        {"cut in the FNT header", &bueno, cortar(fnt + 100)},
        {"cut in the character table", &bueno, cortar(tabla + 20)},
        {"cut in the bitmaps", &bueno, cortar(fnt + tam_fnt / 2)},
        {"cut before the last font ends", &bueno, cortar(bueno.size() - 1)},
        {"NE header past the end", &bueno, [](Bytes& b) { pon32(b, 0x3C, 0xFFFFFFF0u); }},
        {"NE header near the end", &bueno,
         [](Bytes& b) { pon32(b, 0x3C, std::uint32_t(b.size() - 0x20)); }},
        {"not NE", &bueno, [&](Bytes& b) { b[m.ne] = 'P'; }},
        {"resource table past the end", &bueno, [&](Bytes& b) { pon16(b, m.ne + 0x24, 0xFFFF); }},
        {"alignment shift huge", &bueno, [&](Bytes& b) { pon16(b, m.recursos, 40); }},
        {"alignment shift too big for the offsets", &bueno,
         [&](Bytes& b) { pon16(b, m.recursos, 12); }},
        {"resource count past the end", &bueno,
         [&](Bytes& b) { pon16(b, m.entrada_fuente - 6, 0xFFFF); }},
        {"resource offset past the end", &bueno,
         [&](Bytes& b) { pon16(b, m.entrada_fuente, 0xFFFF); }},
        {"resource length past the end", &bueno,
         [&](Bytes& b) { pon16(b, m.entrada_fuente + 2, 0xFFFF); }},
        {"resource length zero", &bueno, [&](Bytes& b) { pon16(b, m.entrada_fuente + 2, 0); }},
        {"second resource past the end", &bueno,
         [&](Bytes& b) { pon16(b, m.entrada_fuente + 12, 0xFFFF); }},
        {"FNT version unknown", &bueno, [&](Bytes& b) { pon16(b, fnt, 0x100); }},
        {"FNT size zero", &bueno, [&](Bytes& b) { pon32(b, fnt + 2, 0); }},
        {"FNT size huge", &bueno, [&](Bytes& b) { pon32(b, fnt + 2, 0xFFFFFFFFu); }},
        {"FNT size past its resource", &bueno,
         [&](Bytes& b) { pon32(b, fnt + 2, std::uint32_t(tam_fnt + 64)); }},
        {"height zero", &bueno, [&](Bytes& b) { pon16(b, fnt + 88, 0); }},
        {"height huge", &bueno, [&](Bytes& b) { pon16(b, fnt + 88, 0xFFFF); }},
        {"first after last", &bueno, [&](Bytes& b) { b[fnt + 95] = 'Z' + 1; }},
        {"last past the table", &bueno, [&](Bytes& b) { b[fnt + 96] = 255; }},
        {"default past last", &bueno, [&](Bytes& b) { b[fnt + 97] = 26; }},
        {"glyph offset past the end", &bueno,
         [&](Bytes& b) { pon32(b, tabla + 6 * 3 + 2, 0xFFFFFF00u); }},
        {"glyph offset in the header", &bueno, [&](Bytes& b) { pon32(b, tabla + 2, 8); }},
        {"glyph width huge", &bueno, [&](Bytes& b) { pon16(b, tabla + 6 * 5, 0xFFFF); }},
        {"bits offset past the end", &bueno, [&](Bytes& b) { pon32(b, fnt + 113, 0xFFFFFF); }},
        {"face past the end", &bueno, [&](Bytes& b) { pon32(b, fnt + 105, 0x7FFFFFFF); }},
        {"face not ended", &bueno,
         [&](Bytes& b) {
             // Points the face name at the font's last byte and makes that byte a letter, so the
             // font ends before any terminating zero.
             pon32(b, fnt + 105, std::uint32_t(tam_fnt - 1));
             b[fnt + tam_fnt - 1] = 'R';
         }},
        {"bare FNT cut in the table", &suelto, cortar(118 + 10)},
        {"bare FNT cut in the bitmaps", &suelto, cortar(suelto.size() - 20)},
        {"bare FNT size past the end", &suelto,
         [](Bytes& b) { pon32(b, 2, std::uint32_t(b.size() + 1)); }},
        {"bare FNT 2.0 glyph offset past the end", &suelto,
         [](Bytes& b) { pon16(b, 118 + 2, 0xFFF0); }},
        {"garbage", &suelto, [](Bytes& b) { std::fill(b.begin(), b.end(), 0xFF); }},
        // Hostile files: what real fonts never do, and what would multiply
        // the memory a file takes.
        {"one font resource named twice", &bueno,
         [&](Bytes& b) {
             // An entry starts with its offset and its length; copying both makes the second entry
             // describe the very bytes of the first.
             pon16(b, m.entrada_fuente + 12, le16(b, m.entrada_fuente));
             pon16(b, m.entrada_fuente + 14, le16(b, m.entrada_fuente + 2));
         }},
        {"a font resource running into the next", &bueno,
         [&](Bytes& b) { pon16(b, m.entrada_fuente + 2, le16(b, m.entrada_fuente + 2) + 1); }},
        {"bigger than a font file can be", &bueno,
         [](Bytes& b) { b.resize(plataforma::tam_maximo_archivo + 1); }},
    };

    // The cases start from files that read well.
    ASSERT_EQ(plataforma::leer_fuentes(bueno).value_or(std::vector<plataforma::Fuente>{}).size(),
              2u);
    // A bare FNT, with no NE file around it, is read as well. A failed read counts as zero fonts
    // here and so stops the test.
    ASSERT_EQ(plataforma::leer_fuentes(suelto).value_or(std::vector<plataforma::Fuente>{}).size(),
              1u);
    const Bytes otro = fon_de({inventada("Sana", 11, 6, false)});

    for (const auto& c : casos) {
        // Works on a copy: the base is shared by the cases that follow.
        Bytes malo = *c.base;
        c.cambio(malo);
        EXPECT_FALSE(plataforma::leer_fuentes(malo).has_value()) << c.caso;

        const fs::path carpeta = banco::carpeta_temporal("danado");
        // The names put the damaged file first, so registration has to carry on past it to reach
        // the good one.
        escribir(carpeta / "a_malo.fon", malo);
        escribir(carpeta / "z_sano.fon", otro);
        plataforma::Fuentes f;
        EXPECT_EQ(f.registrar(carpeta, "*.fon"), 1) << c.caso;
        // Both fonts of the damaged file are called "Rota", so not finding the name shows that
        // neither was kept, not even one that was intact.
        EXPECT_EQ(f.elegir("t'rota'"), -1) << c.caso;
        // Number 0, because the refused file leaves no gap in the numbering.
        EXPECT_EQ(f.elegir("t'sana'"), 0) << c.caso;
        fs::remove(carpeta / "z_sano.fon");
        plataforma::Fuentes solo;
        // With nothing but a damaged file the result is negative, as when no file matches.
        EXPECT_LT(solo.registrar(carpeta, "*.fon"), 0) << c.caso;
    }
}

TEST(Fuentes, ElRegistroGuardaUnMaximo) {
    // Files of tall fonts of about 0.7 MiB each, more of them than
    // registration keeps: the files that go beyond it are skipped whole.
    const Bytes grande =
        fon_de({inventada("Alta", 1200, 64, true), inventada("Alta", 1200, 64, true),
                inventada("Alta", 1200, 64, true)});
    // Each font has 26 cells of 64 / 8 * 1200 bytes, 249,600 in all, and a file has three of them.
    // The division gives how many files would fit by their size on disk, and four more make sure
    // that the limit is passed.
    const std::size_t archivos = plataforma::tam_maximo_registro / grande.size() + 4;
    const fs::path carpeta = banco::carpeta_temporal("registro");
    // Counting from 100 keeps the names in numeric order when sorted as text, as long as they have
    // three digits.
    for (std::size_t i = 0; i < archivos; ++i)
        escribir(carpeta / ("f" + std::to_string(100 + i) + ".fon"), grande);
    plataforma::Fuentes f;
    const int n = f.registrar(carpeta, "*.fon");
    EXPECT_EQ(std::size_t(n), f.cuantas());
    // Each file brings three fonts, so a remainder would mean that one was taken in part.
    EXPECT_EQ(f.cuantas() % 3, 0u);
    EXPECT_LT(f.cuantas(), 3 * archivos);
    // archivos - 6 is two files fewer than the limit divided by the file size, which leaves some
    // room for what a font takes in memory beyond its file.
    EXPECT_GE(f.cuantas(), 3 * (archivos - 6));
    // Released, the room is there again.
    f.liberar();
    // The same count as the first time shows that releasing gives back all the room, not just the
    // entries.
    EXPECT_EQ(f.registrar(carpeta, "*.fon"), n);
}

TEST(Fuentes, LasVectorialesSeDejanFuera) {
    Bytes b = fon_de({inventada("Trazos", 14, 7, false), inventada("Puntos", 14, 7, false)});
    const Mapa m = mapa_de(b);
    pon16(b, m.fnt + 66, 1);  // dfType: a vector font
    const auto leidas = plataforma::leer_fuentes(b);
    // A vector font is left out without counting as damage: the file still reads, and its other
    // font is kept. In a damaged file the good fonts are lost too.
    ASSERT_TRUE(leidas.has_value());
    ASSERT_EQ(leidas->size(), 1u);
    EXPECT_EQ(leidas->front().cara, "Puntos");
}

}  // namespace
