// The console: formatted reads over DOS's line input, the line editor, the
// key read, and output at the cursor (control characters, the ANSI cursor
// sequence, wrapping and scrolling), in the text mode and in mode 18.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/consola.hpp"

namespace {

using plataforma::Especial;
using plataforma::maquina;

// The colour the bench reads back for text written without choosing one, expected in the text mode
// and in mode 18 alike.
constexpr std::uint32_t gris = 0xAAAAAA;

// What the little programs below saw; each run starts it afresh.
struct Visto {
    // Sixteen bits wide because quimpo::scanf stores a "%d" as a 16-bit int; a wider variable here
    // would be only partly written.
    std::int16_t numero = 0;
    // Starts at a value no test expects (they look for 0 or 1), so a program that never got as far
    // as storing scanf's result cannot pass for one that did.
    std::int16_t leidos = -1;
    // Must hold the 19 characters of "%19s" and the terminating null. The cursor test also uses it
    // the other way, to hand its program the text to print.
    char palabra[64] = {};
    char otra[64] = {};
    std::string resto;  // the line buffer after the reads
    // What getch returned, in order; the wait test mixes in the machine's wait states, turned into
    // ints.
    std::vector<int> codigos;
    // Their meaning depends on the program: a 1-based cursor position in posicionar, the number of
    // keys to read in the getch test, the screen's row count in the scrolling test.
    int fila = -1, columna = -1;
};
// The programs are plain function pointers and can capture nothing, so this global carries values
// both ways: results out, and in some tests parameters in.
Visto visto;

// Returns its own copy of the unread input, so the text kept in visto does not change with later
// reads.
std::string pendiente() {
    return std::string(maquina().consola.pendiente());
}

// Each string is typed and ended with Enter, so an empty string is an Enter alone.
banco::Guion lineas(const std::vector<std::string>& ls) {
    banco::Guion g;
    for (const auto& l : ls) g.linea(l);
    return g;
}

// Clears visto before the run. A test that passes its program a parameter through visto must
// therefore do the clearing itself, set the parameter, and call banco::ejecutar directly; through
// here the parameter would be lost.
banco::Resultado correr(int (*programa)(), const banco::Guion& g) {
    visto = Visto{};
    return banco::ejecutar(programa, g);
}

// ---- formatted reads ------------------------------------------------------------

// The sound question's read, then the name entry's.
int numero_y_nombre() {
    // Leading blanks and whole blank lines are skipped, so this may ask for several lines before
    // it finds a number. It stops at the first character that is not a digit and leaves it for the
    // next read.
    visto.leidos = quimpo::scanf("%d", &visto.numero);
    // Takes at most 19 characters. It asks for a line only if nothing but blanks is left of the
    // previous one: after "5 pepe" the name is already there.
    quimpo::scanf("%19s", visto.palabra);
    visto.resto = pendiente();
    return 0;
}

// The lines typed, then the number, the word and the unread rest expected after both reads.
struct CasoLectura {
    const char* que;
    std::vector<std::string> lineas;
    std::int16_t numero;
    std::string palabra, resto;
};

// In the long name, "%19s" takes the letters a to s and leaves "tuvwxy otra" unread. For 70000 the
// value kept is 70000 - 65536 = 4464. The Enter that ends a line stays in the buffer as "\n".
TEST(Lectura, NumeroYPalabraConLoQueSobra) {
    const std::vector<CasoLectura> casos = {
        {"the word after the number is read without more typing", {"5 pepe"}, 5, "pepe", "\n"},
        {"blank lines before the number and the name",
         {"", "   ", "\t -12", "", "juan"},
         -12,
         "juan",
         "\n"},
        {"a sign and digits, the rest stays", {"+3x"}, 3, "x", "\n"},
        {"a name longer than its room: the rest of the word stays",
         {"7", "  abcdefghijklmnopqrstuvwxy otra"},
         7,
         "abcdefghijklmnopqrs",
         "tuvwxy otra\n"},
        {"sixteen-bit arithmetic wraps", {"70000 a"}, 4464, "a", "\n"},
        {"the smallest int", {"-32768 b"}, -32768, "b", "\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto r = correr(numero_y_nombre, lineas(c.lineas));
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(visto.leidos, 1);
        EXPECT_EQ(visto.numero, c.numero);
        EXPECT_EQ(visto.palabra, c.palabra);
        EXPECT_EQ(visto.resto, c.resto);
    }
}

int solo_numero() {
    // A value none of the inputs could give, and not the 0 that visto starts with, so that "not
    // assigned" can be told from "assigned zero".
    visto.numero = 99;
    visto.leidos = quimpo::scanf("%d", &visto.numero);
    visto.resto = pendiente();
    return 0;
}

// A failed "%d" uses up the leading blanks but gives back the sign: "  -x" leaves "-x\n", and a
// lone "+" leaves "+\n". The next read sees the sign again.
TEST(Lectura, LoQueNoEsNumeroQuedaEnLaEntrada) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"hola 3", "hola 3\n"}, {"  -x", "-x\n"}, {"+", "+\n"}};
    for (const auto& [linea, resto] : casos) {
        SCOPED_TRACE(linea);
        auto r = correr(solo_numero, lineas({linea}));
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(visto.leidos, 0);
        EXPECT_EQ(visto.numero, 99);  // not assigned
        EXPECT_EQ(visto.resto, resto);
    }
}

int numero_tecla_palabra() {
    quimpo::scanf("%d", &visto.numero);
    // The rest of the line, " pepe luis\n", is waiting at this point, yet getch must return the
    // next key pressed and not the blank after the 5.
    visto.codigos.push_back(quimpo::getch());
    quimpo::scanf("%19s", visto.palabra);
    // Drops what the word read left, " luis\n"; the pending text must be empty afterwards.
    quimpo::descarta_entrada();
    visto.resto = pendiente();
    return 0;
}

TEST(Lectura, GetchNoPasaPorLaLineaYDescartarLaVacia) {
    banco::Guion g;
    g.linea("5 pepe luis").tecla('x');
    auto r = correr(numero_tecla_palabra, g);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(visto.numero, 5);
    EXPECT_EQ(visto.codigos, std::vector<int>{'x'});
    EXPECT_EQ(visto.palabra, std::string("pepe"));
    EXPECT_EQ(visto.resto, "");
}

// What a host sees the program wait for (a phone's page offers a tap for a
// key and its keyboard for a line): a key at getch, a line at the line read
// (through its keys, the first and the later ones alike), nothing once the
// program runs on.
int tecla_linea_y_nada() {
    visto.codigos.push_back(quimpo::getch());
    // Read after getch has returned, so the wait must already be over; the same holds after the
    // line read below.
    visto.codigos.push_back(int(maquina().espera()));
    quimpo::scanf("%19s", visto.palabra);
    visto.codigos.push_back(int(maquina().espera()));
    return 0;
}

// The script has four steps and the hook sees four waits: the key, then three for one line (before
// "pe", before the second "pe", before Enter). The hook runs during a wait, while the program's
// own readings are taken between waits and give "nada".
TEST(Espera, UnaTeclaUnaLineaYNadaAlSeguir) {
    using E = plataforma::Maquina::Espera;
    std::vector<E> vistas;
    banco::Opciones op;
    op.en_espera = [&](plataforma::Maquina& m) { vistas.push_back(m.espera()); };
    banco::Guion g;
    g.tecla('x').texto("pe").texto("pe").intro();
    // Cleared by hand because correr has no way to pass the options with the hook.
    visto = Visto{};
    auto r = banco::ejecutar(tecla_linea_y_nada, g, op);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(vistas, (std::vector<E>{E::tecla, E::linea, E::linea, E::linea}));
    EXPECT_EQ(visto.codigos, (std::vector<int>{'x', int(E::nada), int(E::nada)}));
    EXPECT_EQ(visto.palabra, std::string("pepe"));
}

// ---- the line editor --------------------------------------------------------------

// The name entry as the high-score update does it, on the graphics screen.
int nombre_en_el_marco() {
    maquina().grafico.poner_modo(18);
    // The sequence counts from 1, row first: row 14, column 20, the same cell the test reads back
    // with texto_en.
    quimpo::printf("\x1b[%d;%df", 14, 20);
    quimpo::scanf("%19s", visto.palabra);
    return 0;
}

TEST(Editor, LetrasEspanolasSeGuardanEnCp437YSeVenEnElEco) {
    banco::Guion g;
    g.linea("Ñandú¡é");
    auto r = correr(nombre_en_el_marco, g);
    ASSERT_TRUE(r.bien()) << r.error;
    // The literal is cut after \xA5 because a hexadecimal escape takes every hex digit that
    // follows; joined to "and", the "a" would become part of the number.
    const std::string esperado =
        "\xA5"
        "and\xA3\xAD\x82";
    EXPECT_EQ(visto.palabra, esperado);
    // Seven characters were typed; the eighth cell must be blank, which shows that each accented
    // letter took one cell and not one per UTF-8 byte.
    EXPECT_EQ(banco::texto_en(r.final, 14, 20, 8), esperado + " ");
    EXPECT_EQ(banco::color_en(r.final, 14, 20), gris);
    EXPECT_EQ(plataforma::cp437::a_utf8(visto.palabra), "Ñandú¡é");
}

int linea_cruda() {
    quimpo::printf("%s", "> ");
    char c = 0;
    quimpo::scanf("%c", &c);
    // "%c" forces a line to be read but takes only its first character, without skipping blanks.
    // Putting it back in front of the pending text gives the whole line as the editor delivered
    // it, newline included.
    visto.resto = std::string(1, c) + pendiente();
    quimpo::printf("%s", "*");
    return 0;
}

// F1 has nothing to copy, since no line was typed before in this run, and the other special keys
// add nothing. The line goes "ab", "abxy", back to "ab", then "abc"; the cell where the y stood
// must be blank again.
TEST(Editor, RetrocesoYTeclasQueNoSonCaracteres) {
    banco::Guion g;
    g.tecla(Especial::retroceso)  // nothing to take back
        .texto("ab")
        .tecla(Especial::f1)
        .tecla(Especial::arriba)
        .tecla(Especial::f5)
        .tecla(Especial::suprimir)
        .texto("xy")
        .tecla(Especial::retroceso)
        .tecla(Especial::retroceso)
        .texto("c")
        .intro();
    auto r = correr(linea_cruda, g);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(visto.resto, "abc\n");
    EXPECT_EQ(banco::texto_en(r.final, 1, 1, 7), "> abc  ");
    EXPECT_EQ(banco::texto_en(r.final, 2, 1, 2), "* ");  // Enter echoed CR LF
}

// Two lines typed one after the other, each behind a "> " and kept whole.
std::vector<std::string> dos_lineas_leidas;
// Reads two lines in one run because the second can be edited from the first, which the editor
// keeps as its template.
int dos_lineas() {
    for (int k = 0; k < 2; ++k) {
        quimpo::printf("> ");
        char c = 0;
        quimpo::scanf("%c", &c);
        dos_lineas_leidas.push_back(std::string(1, c) + pendiente());
        // Without this the second "%c" would take the next character left over from the first
        // line, and no second line would be asked for.
        quimpo::descarta_entrada();
    }
    quimpo::printf("*");
    return 0;
}

// DOS's editing keys: a tab kept and echoed to the next tab stop, Escape
// cancelling the line, the left arrow erasing, F1 and F3 copying from the
// line typed before (the template), up to the 127 characters of a line.
TEST(Editor, TabuladorEscapeFlechaYPlantilla) {
    const auto g = [] { return banco::Guion(); };
    const std::string a127(127, 'a');
    struct Caso {
        const char* que;
        banco::Guion teclas;
        std::string primera, segunda;    // the lines read
        std::vector<std::string> filas;  // the screen's first rows, from column 1
    };
    // Columns include the prompt. "> ab" ends in column 4, so the tab leads to column 9; ">
    // abcdef" ends in column 8, so the cursor is already on a stop and the tab goes on to 17. F1
    // and F3 copy from the template at the current length of the line: after "c" typed over "hola
    // mundo", F3 adds "ola mundo". Escape shows a backslash and restarts on the next row without a
    // prompt.
    const Caso casos[] = {
        {"tab",
         g().linea("uno").texto("ab").tecla(Especial::tabulador).linea("cd"),
         "uno\n",
         "ab\tcd\n",
         {"> uno", "> ab    cd", "*"}},
        {"tab at a tab stop",
         g().linea("uno").texto("abcdef").tecla(Especial::tabulador).linea("x"),
         "uno\n",
         "abcdef\tx\n",
         {"> uno", "> abcdef        x", "*"}},
        {"tab taken back",
         g().linea("uno")
             .texto("ab")
             .tecla(Especial::tabulador)
             .tecla(Especial::retroceso)
             .linea("c"),
         "uno\n",
         "abc\n",
         {"> uno", "> abc     ", "*"}},
        {"escape",
         g().linea("uno").texto("1").tecla(Especial::escape).linea("0"),
         "uno\n",
         "0\n",
         {"> uno", "> 1\\", "0", "*"}},
        {"escape, then backspace on the empty line",
         g().linea("uno").texto("ab").tecla(Especial::escape).tecla(Especial::retroceso).linea("c"),
         "uno\n",
         "c\n",
         {"> uno", "> ab\\", "c", "*"}},
        {"left arrow",
         g().linea("uno")
             .texto("abc")
             .tecla(Especial::izquierda)
             .tecla(Especial::izquierda)
             .linea("d"),
         "uno\n",
         "ad\n",
         {"> uno", "> ad  ", "*"}},
        {"other keys",
         g().linea("uno")
             .texto("a")
             .tecla(Especial::f2)
             .tecla(Especial::f4)
             .tecla(Especial::derecha)
             .tecla(Especial::inicio)
             .tecla(Especial::insertar)
             .linea("b"),
         "uno\n",
         "ab\n",
         {"> uno", "> ab", "*"}},
        {"F1",
         g().linea("hola").tecla(Especial::f1).tecla(Especial::f1).intro(),
         "hola\n",
         "ho\n",
         {"> hola", "> ho", "*"}},
        {"F1 past the template",
         g().linea("ab").tecla(Especial::f1).tecla(Especial::f1).tecla(Especial::f1).linea("c"),
         "ab\n",
         "abc\n",
         {"> ab", "> abc", "*"}},
        {"typed over, then F3",
         g().linea("hola mundo").texto("c").tecla(Especial::f3).intro(),
         "hola mundo\n",
         "cola mundo\n",
         {"> hola mundo", "> cola mundo", "*"}},
        {"F3 after an erase",
         g().linea("hola").texto("hx").tecla(Especial::retroceso).tecla(Especial::f3).intro(),
         "hola\n",
         "hola\n",
         {"> hola", "> hola", "*"}},
        {"F3 after escape: the template is the last line ended",
         g().linea("uno").texto("dos").tecla(Especial::escape).tecla(Especial::f3).intro(),
         "uno\n",
         "uno\n",
         {"> uno", "> dos\\", "uno", "*"}},
        {"F3 fills the line up to 127",
         g().linea(a127).texto("bb").tecla(Especial::f3).texto("z").intro(),
         a127 + "\n",
         "bb" + std::string(125, 'a') + "\n",
         {}},
        {"a template with a tab",
         g().texto("a").tecla(Especial::tabulador).linea("b").tecla(Especial::f3).intro(),
         "a\tb\n",
         "a\tb\n",
         {"> a     b", "> a     b", "*"}},
    };
    for (const Caso& c : casos) {
        // This list is not part of visto, so correr does not clear it, and lines of the previous
        // case would be counted here.
        dos_lineas_leidas.clear();
        auto r = correr(dos_lineas, c.teclas);
        ASSERT_TRUE(r.bien()) << c.que << ": " << r.error;
        ASSERT_EQ(dos_lineas_leidas.size(), 2u) << c.que;
        EXPECT_EQ(dos_lineas_leidas[0], c.primera) << c.que;
        EXPECT_EQ(dos_lineas_leidas[1], c.segunda) << c.que;
        // A case with no rows listed, such as the 127-character one, has only its two lines
        // checked, not the screen.
        for (std::size_t f = 0; f < c.filas.size(); ++f) {
            // Padded to the full width so that a leftover character anywhere in the row fails the
            // test. An expected row must not exceed 80 characters: the subtraction is unsigned and
            // would wrap.
            const std::string fila = c.filas[f] + std::string(80 - c.filas[f].size(), ' ');
            EXPECT_EQ(banco::texto_en(r.final, int(f) + 1, 1, 80), fila)
                << c.que << ", row " << f + 1;
        }
    }
}

// A tab ends a word: the name read after "ab<Tab>cd" is "ab".
TEST(Lectura, ElTabuladorSeparaPalabras) {
    auto r = correr(numero_y_nombre,
                    banco::Guion().texto("7 ab").tecla(Especial::tabulador).linea("cd"));
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(visto.numero, 7);
    EXPECT_STREQ(visto.palabra, "ab");
    // The tab that ended the word is not consumed; it heads the unread text.
    EXPECT_EQ(visto.resto, "\tcd\n");
}

TEST(Editor, RetrocesoVuelveALaFilaDeArriba) {
    // The line starts in the last column and wraps; taking it all back
    // blanks the second row and the last cell of the first.
    banco::Guion g;
    g.texto("abc")
        .tecla(Especial::retroceso)
        .tecla(Especial::retroceso)
        .tecla(Especial::retroceso)
        .texto("d")
        .intro();
    auto r = correr(
        [] {
            // The prompt takes columns 77 and 78, so a lands in 79, b in 80 and c in column 1 of
            // row 2. The first Backspace has to blank the c, and the second must go back up to
            // column 80.
            quimpo::printf("\x1b[1;77f> ");
            char c = 0;
            quimpo::scanf("%c", &c);
            visto.resto = std::string(1, c) + pendiente();
            return 0;
        },
        g);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(visto.resto, "d\n");
    EXPECT_EQ(banco::texto_en(r.final, 1, 77, 4), "> d ");
    // Stops the test here if there are too few captures, since the next checks index the second
    // one.
    ASSERT_GE(r.capturas.size(), 2u);
    EXPECT_EQ(banco::texto_en(r.capturas[1], 1, 79, 2), "ab");  // before the first Backspace
    EXPECT_EQ(banco::texto_en(r.capturas[1], 2, 1, 1), "c");    // the echo had wrapped
    EXPECT_EQ(banco::texto_en(r.final, 2, 1, 3), "   ");
}

// The last 3 of the 130 letters are refused, not stored or counted. Backspace therefore leaves 126
// letters, and the z becomes the 127th.
TEST(Editor, UnaLineaTieneComoMucho127Caracteres) {
    banco::Guion g;
    g.texto(std::string(130, 'a')).tecla(Especial::retroceso).texto("z").intro();
    auto r = correr(linea_cruda, g);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(visto.resto, std::string(126, 'a') + "z\n");
}

// ---- getch -------------------------------------------------------------------------

TEST(Getch, TeclasExtendidasDanCeroOE0YLuegoElCodigo) {
    // A script of one key and the values that successive getch calls must return for it: two for
    // an extended key, one for a character.
    struct Caso {
        banco::Guion guion;
        std::vector<int> codigos;
    };
    auto tecla = [](Especial e) { return banco::Guion().tecla(e); };
    const std::vector<Caso> casos = {
        {tecla(Especial::f1), {0, 59}},
        {tecla(Especial::f10), {0, 68}},
        {tecla(Especial::arriba), {0xE0, 72}},
        {tecla(Especial::abajo), {0xE0, 80}},
        {tecla(Especial::izquierda), {0xE0, 75}},
        {tecla(Especial::derecha), {0xE0, 77}},
        {tecla(Especial::intro), {13}},
        {tecla(Especial::escape), {27}},
        {tecla(Especial::retroceso), {8}},
        {banco::Guion().tecla(U'S'), {'S'}},
        {banco::Guion().tecla(U'ñ'), {0xA4}},
        {banco::Guion().tecla(U'α'), {0xE0}},  // the character, not a prefix
    };
    for (const auto& c : casos) {
        visto = Visto{};
        // Tells the program how many times to call getch. One call more than the key has codes
        // would wait for a key the script does not contain.
        visto.fila = int(c.codigos.size());
        auto r = banco::ejecutar(
            [] {
                for (int i = 0; i < visto.fila; ++i) visto.codigos.push_back(quimpo::getch());
                return 0;
            },
            c.guion);
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(visto.codigos, c.codigos);
    }
}

// ---- output ------------------------------------------------------------------------

TEST(Salida, LaPreguntaDelSonido) {
    auto r = correr(
        [] {
            // Four line feeds lead from row 1 to row 5 and two tabs to column 17; the space before
            // the text fills that column, so the Q is in column 18, where the colour is checked.
            quimpo::printf("\n\n\n\n\t\t QUIERES SONIDO  (0) PARA ANULARLO");
            return 0;
        },
        {});
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 5, 1, 51),
              std::string(17, ' ') + "QUIERES SONIDO  (0) PARA ANULARLO" + " ");
    EXPECT_EQ(banco::color_en(r.final, 5, 18), gris);
}

TEST(Salida, CaracteresDeControl) {
    auto r = correr(
        [] {
            // A line feed also returns to column 1. In row 2 the carriage return puts Y in column
            // 1, and the backspace only moves the cursor, so Z replaces Y while the x in column 9
            // stays. The bell takes no cell. After 77 dashes the cursor is in column 78, and the
            // next stop lies beyond the row's 80 columns.
            quimpo::printf("ab\tc\n\tx\rY\bZ\n\a%s\t|", std::string(77, '-').c_str());
            return 0;
        },
        {});
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 1, 1, 10), "ab      c ");
    EXPECT_EQ(banco::texto_en(r.final, 2, 1, 10), "Z       x ");
    // A tab near the end of a row fills it and the text goes on below.
    EXPECT_EQ(banco::texto_en(r.final, 3, 76, 5), "--   ");
    EXPECT_EQ(banco::texto_en(r.final, 4, 1, 2), "| ");
}

int posicionar() {
    quimpo::printf("%s", visto.palabra);
    // The console counts rows and columns from 0, the ANSI sequence from 1.
    visto.fila = maquina().consola.fila() + 1;
    visto.columna = maquina().consola.columna() + 1;
    return 0;
}

// A number that is missing or 0 counts as 1, and one beyond the screen is held to row 25 or column
// 80, even when it is too large for 32 bits.
TEST(Salida, SecuenciaAnsiDePosicion) {
    struct Caso {
        const char* secuencia;
        int fila, columna;
    };
    const std::vector<Caso> casos = {
        {"\x1b[14;20f", 14, 20}, {"\x1b[5;10H", 5, 10},
        {"\x1b[H", 1, 1},        {"\x1b[;7f", 1, 7},
        {"\x1b[3f", 3, 1},       {"\x1b[0;0H", 1, 1},
        {"\x1b[99;99f", 25, 80}, {"\x1b[12;300000000000f", 12, 80},
    };
    for (const auto& c : casos) {
        // Skips the Escape character, so the trace shows only the printable part of the sequence.
        SCOPED_TRACE(c.secuencia + 1);
        visto = Visto{};
        // The "xyz" first moves the cursor off the home position; otherwise the cases that expect
        // row 1, column 1 would pass even if the sequence did nothing.
        std::snprintf(visto.palabra, sizeof visto.palabra, "xyz%s", c.secuencia);
        auto r = banco::ejecutar(posicionar, {});
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(visto.fila, c.fila);
        EXPECT_EQ(visto.columna, c.columna);
    }
}

TEST(Salida, OtrasSecuenciasDeEscapeNoSeVen) {
    auto r = correr(
        [] {
            // These sequences are swallowed without effect on the text: "\x1b[2J" does not erase
            // the a already written. The literal is broken before the 7 because a hexadecimal
            // escape would take that digit in.
            quimpo::printf(
                "a\x1b[2Jb\x1b[0;1;33mc\x1b"
                "7d\x1b[?25le\x1b(Bf\x1b[");
            quimpo::printf("3;4");  // a sequence split over two writes
            quimpo::printf("fY");
            return 0;
        },
        {});
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 1, 1, 8), "abcdef  ");
    // The pieces "\x1b[", "3;4" and "f" come from three calls and still make one sequence, row 3,
    // column 4, so the console must keep its parsing state between writes.
    EXPECT_EQ(banco::texto_en(r.final, 3, 4, 2), "Y ");
}

TEST(Salida, LaFilaSeCortaEnLaColumna80) {
    auto r = correr(
        [] {
            // The 80th character, a, still fits in the row; b and c go on below.
            quimpo::printf("%s", (std::string(79, '.') + "abc").c_str());
            return 0;
        },
        {});
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 1, 79, 2), ".a");
    EXPECT_EQ(banco::texto_en(r.final, 2, 1, 3), "bc ");
}

TEST(Salida, LaPantallaSubeEnLaUltimaFila) {
    for (int modo : {-1, 18}) {
        SCOPED_TRACE(modo);
        visto = Visto{};
        // The program's parameter: -1 runs it on the 25-row text screen, 18 on the 30-row graphics
        // screen.
        visto.numero = std::int16_t(modo);
        auto r = banco::ejecutar(
            [] {
                maquina().grafico.poner_modo(visto.numero);
                const int filas = maquina().video.filas();
                for (int i = 1; i <= filas + 1; ++i) quimpo::printf("linea %d\n", i);
                visto.fila = filas;
                return 0;
            },
            {});
        ASSERT_TRUE(r.bien()) << r.error;
        const int filas = visto.fila;
        EXPECT_EQ(filas, modo == 18 ? 30 : 25);
        EXPECT_EQ(banco::texto_en(r.final, 1, 1, 8), "linea 3 ");
        EXPECT_EQ(banco::texto_en(r.final, filas - 1, 1, 8), "linea " + std::to_string(filas + 1));
        EXPECT_EQ(banco::texto_en(r.final, filas, 1, 8), std::string(8, ' '));
    }
}

// _outtext: cells in the text colour, wrapping to the next row, scrolling at
// the bottom only when a character goes past the last cell.
TEST(Salida, TextoDeLaBibliotecaGrafica) {
    auto r = correr(
        [] {
            auto& g = maquina().grafico;
            g.poner_modo(18);
            g.poner_color_texto(14);
            g.posicion_texto(3, 75);
            g.escribir_texto("0123456789");
            g.posicion_texto(29, 1);
            g.escribir_texto("penultima");
            g.posicion_texto(30, 1);
            // Had the screen scrolled on filling the last cell, "penultima" would be found in row
            // 28 instead of 29.
            g.escribir_texto(std::string(80, '='));  // fills the last row, no scroll
            visto.fila = maquina().consola.fila();
            return 0;
        },
        {});
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 3, 75, 6), "012345");
    EXPECT_EQ(banco::texto_en(r.final, 4, 1, 5), "6789 ");
    EXPECT_EQ(banco::color_en(r.final, 4, 1), 0xFFFF55u);
    EXPECT_EQ(banco::texto_en(r.final, 29, 1, 9), "penultima");
    EXPECT_EQ(banco::texto_en(r.final, 30, 1, 80), std::string(80, '='));

    // The other side of the rule: six digits fill row 30 from column 75, and the seventh goes past
    // the last cell. The screen scrolls once, so "012345" moves up to row 29 and "6789" starts the
    // new row 30.
    auto r2 = correr(
        [] {
            auto& g = maquina().grafico;
            g.poner_modo(18);
            g.posicion_texto(30, 75);
            g.escribir_texto("0123456789");
            return 0;
        },
        {});
    ASSERT_TRUE(r2.bien()) << r2.error;
    EXPECT_EQ(banco::texto_en(r2.final, 29, 75, 6), "012345");
    EXPECT_EQ(banco::texto_en(r2.final, 30, 1, 5), "6789 ");
}

// Every byte shows its own glyph (only the blanks share one); the three that
// the game's texts need are the font's letters.
std::string todos_los_bytes() {
    std::string t;
    // Leaves out 0 and the line feed, which gives 254 characters, the index of each one being no
    // longer its code after the gap at 10.
    for (int b = 1; b < 256; ++b)
        if (b != '\n') t.push_back(char(b));
    return t;
}

TEST(Glifos, CadaByteSuGlifo) {
    auto r = correr(
        [] {
            maquina().grafico.escribir_texto(todos_los_bytes());
            // The 254 characters fill three rows and 14 cells of the fourth. printf goes on from
            // the same cursor, so its four line feeds lead from row 4 to row 8, where the text is
            // read back.
            quimpo::printf("\n\n\n\n\xAD NO PROBLEM !  \xA4 \x82");
            return 0;
        },
        {});
    ASSERT_TRUE(r.bien()) << r.error;
    std::string leido;
    for (int f = 1; f <= 4; ++f) leido += banco::texto_en(r.final, f, 1, 80);
    std::string todos = todos_los_bytes();
    // Four whole rows are 320 cells; the blanks after the 254 characters written are cut off
    // before comparing.
    leido.resize(todos.size());
    todos.back() = ' ';  // 0xFF, the no-break space, is a blank like the space
    EXPECT_EQ(plataforma::cp437::a_utf8(leido), plataforma::cp437::a_utf8(todos));
    EXPECT_EQ(plataforma::cp437::a_utf8(banco::texto_en(r.final, 8, 1, 19)), "¡ NO PROBLEM !  ñ é");
}

}  // namespace
