// The command interpreter: "cls", "type FILE" from the current directory, and
// its answers to everything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/dispositivos/consola.hpp"

namespace {

using plataforma::maquina;

const std::string no_encontrado = "No se encuentra el archivo";
const std::string incorrecto = "Comando o nombre de archivo incorrecto";

// Binary mode keeps the bytes as given on any platform, which matters for the CR LF pairs, the
// lone line feed and the 0x1A that the TYPE tests write.
void escribir_archivo(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// The order that the next run gives, and what it answered.
std::string orden;
// Carries a value out of the program under test, whose own exit status stays 0. The CLS test also
// passes the video mode in through it, because its lambda captures nothing.
int resultado = -1;

int una_orden() {
    resultado = quimpo::system(orden.c_str());
    quimpo::printf("*");  // where the cursor was left
    return 0;
}

// The program takes no arguments, so the order goes in through the global before the run.
// Resetting the result to -1 keeps a success left by an earlier run from passing for this one.
banco::Resultado correr(const std::string& o, const std::filesystem::path& carpeta) {
    orden = o;
    resultado = -1;
    banco::Opciones op;
    op.maquina.carpeta = carpeta;
    return banco::ejecutar(una_orden, {}, op);
}

TEST(Interprete, ClsBorraLaPantallaDelModoActualYVaAlPrincipio) {
    // Mode -1 gives a text screen 400 pixels high and mode 18 a graphics screen of 480, so
    // clearing is tried on both kinds.
    for (int modo : {-1, 18}) {
        SCOPED_TRACE(modo);
        resultado = modo;
        auto r = banco::ejecutar(
            [] {
                auto& m = maquina();
                m.grafico.poner_modo(resultado);
                m.grafico.poner_color(4);
                m.grafico.rectangulo(plataforma::Relleno::lleno, 0, 0, 639, 479);
                // Moves the cursor to row 20, column 30 before writing, so a star at the top left
                // shows that CLS also sent the cursor home.
                quimpo::printf("\x1b[20;30fhola");
                resultado = quimpo::system("  CLS ");
                // Folds two checks into one number: in mode 18, a return of 0 plus 100 for a
                // screen still in graphics gives 100; in text mode the sum stays 0.
                resultado += m.video.grafico() ? 100 : 0;
                quimpo::printf("*");
                return 0;
            },
            {});
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(resultado, modo == 18 ? 100 : 0);  // ran, and the mode is kept
        EXPECT_EQ(r.final.alto, modo == 18 ? 480 : 400);
        EXPECT_EQ(banco::texto_en(r.final, 1, 1, 2), "* ");
        int fuera = 0;  // lit pixels outside the star's cell
        for (int y = 0; y < r.final.alto; ++y)
            for (int x = 0; x < r.final.ancho; ++x)
                fuera += (x >= 8 || y >= 16) && r.final.en(x, y) != 0;
        EXPECT_EQ(fuera, 0);
    }
}

TEST(Interprete, TypeListaElArchivoHastaCtrlZ) {
    const auto carpeta = banco::carpeta_temporal("type");
    // The name is stored in capitals while the orders spell it in other cases, so the lookup must
    // ignore case.
    escribir_archivo(carpeta / "LEEME.DOC",
                     "uno\r\ndos\nse\xA4or\tfin\r\n\r\n\x1a"
                     "oculto\r\n");
    for (const std::string o : {"type leeme.doc", "TYPE Leeme.Doc", "  type   leeme.doc  "}) {
        SCOPED_TRACE(o);
        auto r = correr(o, carpeta);
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_EQ(resultado, 0);
        EXPECT_EQ(banco::texto_en(r.final, 1, 1, 4), "uno ");
        EXPECT_EQ(banco::texto_en(r.final, 2, 1, 4), "dos ");
        // The five letters end in column 5 and the tab moves on to column 9, which leaves three
        // blanks before "fin".
        EXPECT_EQ(banco::texto_en(r.final, 3, 1, 12), "se\xA4or   fin ");
        EXPECT_EQ(banco::texto_en(r.final, 4, 1, 1), " ");
        EXPECT_EQ(banco::texto_en(r.final, 5, 1, 2), "* ");  // nothing after Ctrl-Z
        EXPECT_EQ(banco::texto_en(r.final, 6, 1, 6), "      ");
    }
}

TEST(Interprete, TypeDeUnArchivoLargoDesplazaLaPantalla) {
    const auto carpeta = banco::carpeta_temporal("largo");
    std::string texto;
    for (int i = 1; i <= 40; ++i) texto += "renglon " + std::to_string(i) + "\r\n";
    escribir_archivo(carpeta / "leeme.doc", texto);
    auto r = correr("type leeme.doc", carpeta);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 1, 1, 11), "renglon 17 ");
    EXPECT_EQ(banco::texto_en(r.final, 24, 1, 11), "renglon 40 ");
    EXPECT_EQ(banco::texto_en(r.final, 25, 1, 2), "* ");
}

TEST(Interprete, RespuestasDelInterprete) {
    const auto base = banco::carpeta_temporal("respuestas");
    const auto carpeta = base / "juego";
    std::filesystem::create_directories(carpeta / "sub");
    // This file and the one in "sub" exist, so a refusal below can't be mistaken for a file not
    // found.
    escribir_archivo(base / "secreto.txt", "SECRETO\r\n");
    escribir_archivo(carpeta / "sub" / "dentro.txt", "DENTRO\r\n");
    struct Caso {
        std::string orden, linea;
    };
    const std::vector<Caso> casos = {
        {"type leeme.doc", no_encontrado},
        {"type sub", no_encontrado},  // a folder is not a file
        {"type", "Falta un par\xA0metro requerido"},
        // Only plain names of the current directory are listed.
        {"type ../secreto.txt", "Acceso denegado"},
        {"type ..\\secreto.txt", "Acceso denegado"},
        {"type sub/dentro.txt", "Acceso denegado"},
        {"type " + (base / "secreto.txt").string(), "Acceso denegado"},
        {"type c:secreto.txt", "Acceso denegado"},
        {"dir", incorrecto},
        {"clsx", incorrecto},
        {"echo hola", incorrecto},
        {"leeme.doc", incorrecto},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.orden);
        auto r = correr(c.orden, carpeta);
        ASSERT_TRUE(r.bien()) << r.error;
        EXPECT_NE(resultado, 0);
        // Reads one cell past the message, so a longer answer that merely begins with it fails.
        EXPECT_EQ(banco::texto_en(r.final, 1, 1, int(c.linea.size()) + 1), c.linea + " ");
        EXPECT_EQ(banco::texto_en(r.final, 2, 1, 2), "* ");  // one line, then a line end
    }
}

TEST(Interprete, NingunaOrdenLlegaAlSistema) {
    const auto carpeta = banco::carpeta_temporal("sistema");
    const auto marca = carpeta / "creado";
    // A real shell would create the marker by either half of this order, the touch or the
    // redirection, so its absence shows that neither ran.
    auto r = correr("touch " + marca.string() + "; echo x > " + marca.string(), carpeta);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(banco::texto_en(r.final, 1, 1, int(incorrecto.size())), incorrecto);
    EXPECT_FALSE(std::filesystem::exists(marca));
}

}  // namespace
