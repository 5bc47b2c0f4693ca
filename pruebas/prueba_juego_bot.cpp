// A player that sees only the screen: it finds the yellow face, works out its
// course from where the face was drawn before, leads it, and fires. It must get
// to the second stage and score there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/programa/juego_quimpo.hpp"

#include "pruebas/banco/banco.hpp"
#include "pruebas/prueba_juego.hpp"
#include "quimpo/juego.hpp"

namespace {

using namespace prueba_juego;

int una_partida() {
    quimpo::juego(0);
    return 0;
}

// The player. Everything it knows comes from the pixels of the screen at the
// moment the game reads the mouse.
class Jugador {
  public:
    // Hits to score while the face dives; then the player lets the match end.
    int en_picado = 3;

    EstadoPuntero operator()(const Maquina& m) {
        const auto cara = buscar(m.video);
        EstadoPuntero e{apuntado_, 300, 0};
        const int pu = puntos_en(m.video);
        if (pu > puntos_ && picando_) --en_picado;
        puntos_ = pu;
        if (en_picado <= 0) return e;
        if (!cara) {
            hay_anterior_ = false;
            return e;
        }
        const bool movida = !hay_anterior_ || cara->x != ahora_.x || cara->y != ahora_.y;
        if (movida) {
            antes_ = ahora_;
            tiene_rumbo_ = hay_anterior_;
            ahora_ = *cara;
            hay_anterior_ = true;
        }
        if (!tiene_rumbo_) return e;
        const int vx = ahora_.x - antes_.x, vy = ahora_.y - antes_.y;
        if (std::abs(vx) > 12 || vy < 0 || vy > 3) return e;  // a jump: no course yet
        picando_ = vy > 0;
        if (!movida) {
            // The face has not moved since the last look: a pass is about to
            // begin, and it will move once more before a shot leaves.
            if (auto c = encuentro(ahora_.x + vx, ahora_.y + vy, vx, vy)) apuntado_ = *c - 12;
            e.x = apuntado_;
            return e;
        }
        // It has just moved: fire if the cannon is where this look says.
        if (auto c = encuentro(ahora_.x, ahora_.y, vx, vy); c && std::abs(*c - 12 - apuntado_) <= 4)
            e.botones = 1;
        return e;
    }

  private:
    struct Punto {
        int x = 0, y = 0;  // the middle of the yellow head
    };

    // The yellow head on the playfield: the middle of its bounding box.
    static std::optional<Punto> buscar(const Video& v) {
        for (int yy = 121; yy <= 458; yy += 4)
            for (int xx = 0; xx < Video::ancho; xx += 4) {
                if (v.pixel(xx, yy) != amarillo) continue;
                int x0 = 9999, x1 = -1, y0 = 9999, y1 = -1;
                for (int b = std::max(121, yy - 45); b <= std::min(458, yy + 45); ++b)
                    for (int a = std::max(0, xx - 45); a <= std::min(639, xx + 45); ++a)
                        if (v.pixel(a, b) == amarillo) {
                            x0 = std::min(x0, a), x1 = std::max(x1, a);
                            y0 = std::min(y0, b), y1 = std::max(y1, b);
                        }
                if (y1 - y0 < 25 || x1 - x0 < 25) return std::nullopt;  // not a whole face
                return Punto{(x0 + x1) / 2, (y0 + y1) / 2};
            }
        return std::nullopt;
    }

    // Where a missile fired now (it rises 4 pixels a pass from 459) meets the
    // head that is at (x, y) and moves (vx, vy) a pass: the column to fire at,
    // when the meeting comes before the face turns or reaches the bottom.
    static std::optional<int> encuentro(int x, int y, int vx, int vy) {
        for (int k = 0; k < 87; ++k) {
            const int cx = x + vx * k, cy = y + vy * k;
            if (cx < 40 || cx > 600) return std::nullopt;
            if (cy > 440) return std::nullopt;
            if (459 - 4 * k < cy + 10) return cx + 4;  // into the bottom of the face
        }
        return std::nullopt;
    }

    Punto ahora_, antes_;
    bool hay_anterior_ = false, tiene_rumbo_ = false, picando_ = false;
    int puntos_ = 0;
    int apuntado_ = 300;
};

TEST(Jugador, SoloConLoQueVeLlegaALaSegundaFaseYPuntuaEnElla) {
    Vigia v;  // for the checks only: the player never looks at it
    Jugador jugador;
    v.mano = [&](const Maquina& m, int, bool) { return jugador(m); };
    int inicio = -1, pu_al_entrar = -1, pu_final = -1;
    v.mira = [&](const Maquina& m, int n, bool posicion) {
        if (posicion) {
            if (inicio > 0 && pu_al_entrar < 0) pu_al_entrar = puntos_en(m.video);
            pu_final = puntos_en(m.video);
        } else if (inicio < 0 && v.pasadas.back().y == 124) {
            inicio = n;
        }
    };
    banco::Guion g;
    for (int k = 0; k < 30; ++k) {
        if (k % 2 == 0)
            g.tecla('n');
        else
            g.intro();
    }
    banco::Opciones o;
    o.maquina.carpeta = banco::carpeta_temporal("juego-jugador");
    o.raton = [&](const Maquina& m) { return v.leer(m); };
    auto r = banco::ejecutar(una_partida, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
    ASSERT_GT(inicio, 0) << "the player never reached the second stage; it scored " << pu_final;
    EXPECT_GE(pu_al_entrar, 210);
    EXPECT_GT(pu_final, pu_al_entrar) << "no hit in the second stage";
}

// The same player's run, recorded on the bench, replays with no window from
// its file: every checksum matches, and it ends as the bench's run did, with
// the same score in the same table of champions.
TEST(Jugador, SuPartidaGrabadaSeReproduceIgual) {
    Vigia v;
    Jugador jugador;
    v.mano = [&](const Maquina& m, int, bool) { return jugador(m); };
    banco::Guion g;
    for (int k = 0; k < 30; ++k) {
        if (k % 2 == 0)
            g.tecla('n');
        else
            g.intro();
    }
    banco::Opciones o;
    o.maquina.carpeta = banco::carpeta_temporal("juego-jugador-grabado");
    o.raton = [&](const Maquina& m) { return v.leer(m); };
    const auto archivo = banco::carpeta_temporal("grabacion-jugador") / "partida.qgr";
    std::string error;
    auto escritor = plataforma::grabacion::Escritor::a_archivo(
        archivo, {.version_programa = "prueba", .botones = o.botones}, error);
    ASSERT_TRUE(escritor) << error;
    plataforma::Cinta cinta(std::move(*escritor));
    o.cinta = &cinta;
    const auto r = banco::ejecutar(una_partida, g, o);
    ASSERT_TRUE(r.bien()) << r.error;
    ASSERT_TRUE(cinta.bien());
    std::ifstream f(o.maquina.carpeta / "marcador.dat", std::ios::binary);
    const std::string tabla((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(tabla.size(), 242u);

    char* texto = nullptr;
    std::size_t largo = 0;
    std::FILE* salida = open_memstream(&texto, &largo);
    std::FILE* errores = std::tmpfile();
    // The player's own table, under the name a DOS disk gives it: the replay
    // neither reads it (its checksums would differ) nor writes it.
    const auto juego = banco::carpeta_temporal("juego-reproducido");
    const std::string suya(242, 'A');
    std::ofstream(juego / "MARCADOR.DAT", std::ios::binary) << suya;
    const int estado = plataforma::reproducir_sin_ventana(
        archivo, {juego}, plataforma::con_programa(una_partida), salida, errores);
    std::fclose(salida);
    const std::string dicho(texto, largo);
    std::free(texto);
    std::rewind(errores);
    char linea[256] = "";
    EXPECT_EQ(std::fgets(linea, sizeof linea, errores), nullptr) << linea;
    std::fclose(errores);
    EXPECT_EQ(estado, r.estado);
    std::ifstream queda(juego / "MARCADOR.DAT", std::ios::binary);
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(queda)), std::istreambuf_iterator<char>()),
        suya);

    std::string hex = "tabla de campeones:";
    for (unsigned char b : tabla) {
        char x[4];
        std::snprintf(x, sizeof x, " %02x", b);
        hex += x;
    }
    // The player's score: the best of the table (all others are the blank 0).
    int pu = 0;
    for (std::size_t t = 0; t < 10; ++t)
        pu = std::max(pu, std::uint8_t(tabla[t * 22]) | std::uint8_t(tabla[t * 22 + 1]) << 8);
    EXPECT_GE(pu, 210) << "the player never reached the second stage";
    EXPECT_EQ(dicho, "partida 1: " + std::to_string(pu) + " puntos\n" + hex +
                         "\nestado de salida " + std::to_string(r.estado) + "\n");
}

}  // namespace
