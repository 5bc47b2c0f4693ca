// The match, played whole on the bench: the set-up, the sweeps and the lives,
// the missile, the hit box, the taunts, the five-hit rule, the second stage,
// the score line, a second match, and a failed image allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pruebas/banco/banco.hpp"
#include "pruebas/prueba_juego.hpp"
#include "quimpo/juego.hpp"

namespace {

using namespace prueba_juego;

std::int16_t sonido = 0;

int una_partida() {
    quimpo::juego(sonido);
    return 0;
}

int dos_partidas() {
    quimpo::juego(sonido);
    quimpo::juego(sonido);
    return 0;
}

// 'n' and Enter by turns: any key for the life-lost waits, the verdict and
// the champions list, a name that ends, and "no" to the replay question.
banco::Guion respuestas(int n = 30) {
    banco::Guion g;
    for (int k = 0; k < n; ++k) {
        if (k % 2 == 0)
            g.tecla('n');
        else
            g.intro();
    }
    return g;
}

// A fresh folder for a match, with the heading's font as the game's folder has it.
std::filesystem::path carpeta_de_partida(std::string_view nombre, bool* con_fuente = nullptr) {
    const auto carpeta = banco::carpeta_temporal(nombre);
    // The game's folder of the build, beside the folder of this test program.
    std::error_code e;
    auto programa = std::filesystem::canonical("/proc/self/exe", e);
    if (e) programa = std::filesystem::current_path() / "prueba";
    const auto fuente = programa.parent_path().parent_path() / "juego" / "tmsrmn.fon";
    std::filesystem::copy_file(fuente, carpeta / "tmsrmn.fon", e);
    if (con_fuente) *con_fuente = !e;
    return carpeta;
}

const std::string linea_inicial = "PUNTOS --- 000                   TIRADAS --- 000";

// A run on the bench, watched.
struct Partida {
    Vigia v;
    std::vector<Espera> esperas;
    banco::Resultado r;

    banco::Opciones opciones(std::string_view carpeta) {
        banco::Opciones o;
        o.maquina.carpeta = banco::carpeta_temporal(carpeta);
        o.raton = [this](const Maquina& m) { return v.leer(m); };
        o.en_espera = [this](Maquina& m) {
            esperas.push_back({v.en_partida(), quimpo::x, quimpo::y, m.video});
        };
        return o;
    }
    void jugar(std::string_view carpeta, std::int16_t s = 0) {
        sonido = s;
        r = banco::ejecutar(una_partida, respuestas(), opciones(carpeta));
    }
    // The same, in a folder that holds the heading's font, as the game's own.
    bool jugar_con_fuente(std::string_view carpeta) {
        auto o = opciones(carpeta);
        bool fuente = false;
        o.maquina.carpeta = carpeta_de_partida(carpeta, &fuente);
        sonido = 0;
        r = banco::ejecutar(una_partida, respuestas(), o);
        return fuente;
    }
    // The waits with the life-lost message.
    std::vector<Espera> vidas() const {
        std::vector<Espera> e;
        for (const auto& w : esperas)
            if (w.pantalla.grafico() && texto(w.pantalla, 17, 15, 21) == "UNA VIDA MENOS COLEGA")
                e.push_back(w);
        return e;
    }
};

// The sweeps among passes [desde, hasta): runs of one row.
int barridos(const std::vector<Pasada>& p, std::size_t desde, std::size_t hasta) {
    int n = 0;
    for (std::size_t k = desde; k < hasta; ++k)
        if (k == desde || p[k].y != p[k - 1].y) ++n;
    return n;
}

// ---- the match that nobody plays ---------------------------------------------

TEST(Partida, SinTocarElRatonSePierdenLasVidasTrasOchoNueveYNueveBarridos) {
    Partida p;
    std::optional<Video> preparada;
    int color = -1, color_texto = -1;
    std::vector<int> izquierdas;  // leftmost yellow of row 181 after each put of the first sweep
    std::vector<int> amarillos;   // yellow pixels of the playfield then
    int amarillos_tras_lado = -1;
    std::vector<std::string> fila17_tras_tecla;
    std::size_t vistas = 0;
    p.v.mira = [&](const Maquina& m, int n, bool posicion) {
        if (p.v.comienzos.size() != 1) return;
        if (n == 1 && posicion) {
            preparada = m.video;
            color = m.grafico.color();
            color_texto = m.grafico.color_texto();
        }
        if (!posicion && n <= 201) {
            izquierdas.push_back(primero_en_fila(m.video, 181, amarillo));
            amarillos.push_back(cuenta_color(m.video, amarillo, 0, 121, 639, 458));
        }
        if (posicion && n == 202)
            amarillos_tras_lado = cuenta_color(m.video, amarillo, 0, 121, 639, 458);
        if (posicion && p.esperas.size() > vistas) {
            vistas = p.esperas.size();
            fila17_tras_tecla.push_back(texto(m.video, 17, 15, 27));
        }
    };
    const bool fuente = p.jugar_con_fuente("juego-quieto");
    ASSERT_TRUE(p.r.bien()) << p.r.error;
    EXPECT_EQ(p.r.estado, 0);

    // What the set-up leaves.
    ASSERT_TRUE(preparada);
    EXPECT_EQ(texto(*preparada, 6, 7, 48), linea_inicial);
    EXPECT_EQ(banco::color_en(plataforma::imagen_de(*preparada), 6, 7), rgb_cian);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(color_texto, 3);
    for (int xi : {500, 540, 580}) EXPECT_TRUE(hay_icono(*preparada, xi)) << xi;
    EXPECT_EQ(preparada->pixel(330, 462), rojo_claro) << "the cannon's drawing is still there";
    EXPECT_EQ(preparada->pixel(330, 470), azul_claro);
    EXPECT_EQ(cuenta_color(*preparada, amarillo, 0, 121, 639, 479), 0) << "the face is erased";
    EXPECT_EQ(cuenta_color(*preparada, rojo_claro, 0, 121, 639, 458), 0);
    // The heading, in light red from the graphics position (50, 30).
    ASSERT_TRUE(fuente) << "no heading font beside the game: build the game folder first";
    EXPECT_GT(cuenta_color(*preparada, rojo_claro, 50, 30, 624, 105), 100);
    EXPECT_EQ(cuenta_color(*preparada, rojo_claro, 16, 16, 49, 104), 0);
    EXPECT_EQ(cuenta_color(*preparada, rojo_claro, 16, 16, 624, 29), 0);
    EXPECT_TRUE(banco::igual_a_esperado(plataforma::imagen_de(*preparada), "juego_preparada"));

    // The first sweep: 201 passes from x 3 to 603; the face is last drawn at 582.
    const auto& pas = p.v.pasadas;
    ASSERT_GT(pas.size(), 202u);
    for (int k = 0; k < 201; ++k) ASSERT_EQ(pas[k], (Pasada{3 * (k + 1), 161})) << "pass " << k + 1;
    EXPECT_EQ(pas[201], (Pasada{600, 201}));
    ASSERT_EQ(izquierdas.size(), 201u);
    ASSERT_GE(izquierdas[0], 3);
    const int borde = izquierdas[0] - 3;  // from the image's left to the head's
    for (int k = 0; k < 201; ++k) {
        const int xx = 3 * (k + 1);
        EXPECT_EQ(izquierdas[k], std::min(xx, 582) + borde) << "x " << xx;
        EXPECT_EQ(amarillos[k], amarillos[0]) << "x " << xx << ": the face left a trail";
    }
    EXPECT_EQ(amarillos_tras_lado, 0) << "the right side end erases the face at 582";

    // Three lives, after 8, 9 and 9 sweeps, the icons one by one.
    const auto vidas = p.vidas();
    ASSERT_EQ(vidas.size(), 3u);
    const int esperado[3] = {8, 9, 9};
    std::size_t desde = 0;
    for (int k = 0; k < 3; ++k) {
        const auto& w = vidas[k];
        EXPECT_EQ(barridos(pas, desde, w.pasadas), esperado[k]) << "life " << k + 1;
        EXPECT_EQ(pas[w.pasadas - 1].y, 441);
        desde = w.pasadas;
        EXPECT_EQ(banco::color_en(plataforma::imagen_de(w.pantalla), 17, 15), rgb_azul_claro);
        const int iconos[3] = {500, 540, 580};
        for (int j = 0; j < 3; ++j) {
            if (j < k)
                EXPECT_TRUE(icono_borrado(w.pantalla, iconos[j]))
                    << "life " << k + 1 << " icon " << j;
            else
                EXPECT_TRUE(hay_icono(w.pantalla, iconos[j])) << "life " << k + 1 << " icon " << j;
        }
    }
    ASSERT_GE(fila17_tras_tecla.size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(fila17_tras_tecla[k], std::string(27, ' '));

    // The match end follows the third life at once; it never reached a second stage.
    ASSERT_GT(p.esperas.size(), 3u);
    const auto& fin = p.esperas[3];
    EXPECT_EQ(fin.pasadas, vidas[2].pasadas);
    EXPECT_TRUE(fin.pantalla.grafico());
    EXPECT_EQ(texto(fin.pantalla, 16, 7, 38), "ERES UN TORPE, NO VES TRES EN UN BURRO");
    EXPECT_EQ(banco::color_en(plataforma::imagen_de(fin.pantalla), 16, 7), rgb_azul_claro);
    for (int xi : {500, 540, 580}) EXPECT_TRUE(icono_borrado(fin.pantalla, xi)) << xi;
    EXPECT_EQ(barridos(pas, 0, pas.size()), 26);
    for (std::size_t k = 1; k < pas.size(); ++k) {
        if (pas[k].y == pas[k - 1].y) {
            ASSERT_LE(std::abs(pas[k].x - pas[k - 1].x), 11) << k;
        }
    }

    // The replay question, in the text mode that the champions list left.
    ASSERT_FALSE(p.r.capturas.empty());
    const auto& ultima = p.r.capturas.back();
    EXPECT_EQ(banco::texto_en(ultima, 2, 9, 28), "OTRA PARTIDITA: (S/N)       ");
    EXPECT_EQ(banco::color_en(ultima, 2, 9), rgb_rojo_claro);
}

// ---- the missile -------------------------------------------------------------

TEST(Partida, ElMisilSubeDe459A115YConElBotonPulsadoSigueOtro) {
    // The cannon at 500 fires at c = 512; the first shot misses (the face is far
    // to the left), the second meets the face in pass 155.
    Partida p;
    std::map<int, std::vector<int>> blancos;  // white rows of column 512 seen at a pass's start
    std::map<int, int> negro119, puntos, tiradas;
    p.v.mano = [](const Maquina&, int n, bool) {
        return EstadoPuntero{500, 300, n <= 160 ? 1u : 0u};
    };
    p.v.mira = [&](const Maquina& m, int n, bool posicion) {
        if (!posicion || n < 2 || n > 161 || p.v.comienzos.size() != 1) return;
        std::vector<int> b;
        for (int f : filas_de_color(m.video, 512, 110, 470, blanco))
            if (n < 157 || f < 161 || f > 200) b.push_back(f);  // the face's eyes pass later
        blancos[n] = b;
        negro119[n] = m.video.pixel(512, 119);
        puntos[n] = puntos_en(m.video);
        tiradas[n] = numero_en(m.video, 6, 52);
    };
    p.jugar("juego-misil");
    ASSERT_TRUE(p.r.bien()) << p.r.error;

    using F = std::vector<int>;
    // The first shot: 87 places, one a pass, from 459 to 115.
    for (int n = 2; n <= 88; ++n) EXPECT_EQ(blancos[n], F{459 - 4 * (n - 2)}) << "pass " << n - 1;
    EXPECT_EQ(negro119[88], 0) << "(c, 119) is painted black";
    EXPECT_EQ(tiradas[2], 1);
    EXPECT_EQ(tiradas[88], 1);
    // The button still held: the next shot in the pass after the flight ended.
    EXPECT_EQ(tiradas[89], 2);
    for (int n = 89; n <= 155; ++n) EXPECT_EQ(blancos[n], (F{115, 459 - 4 * (n - 89)})) << n - 1;
    // The hit in pass 155, then the missile at 123, 119, 115 and no new shot.
    EXPECT_EQ(puntos[155], 0);
    EXPECT_EQ(puntos[156], 15);
    EXPECT_EQ(blancos[156], F{115});
    EXPECT_EQ(blancos[157], (F{115, 123}));
    EXPECT_EQ(blancos[158], (F{115, 119}));
    EXPECT_EQ(blancos[159], F{115});
    EXPECT_EQ(tiradas[159], 2);
    EXPECT_EQ(tiradas[160], 3);
    EXPECT_EQ(blancos[160], (F{115, 459}));
}

// ---- the hit box -------------------------------------------------------------

TEST(Partida, LaCajaDelBlancoTieneBordesEstrictos) {
    struct Caso {
        int c, cota;
        bool dentro;
    };
    // Corner (100, 200): columns 118 to 151, rows 203 to 232.
    const Caso casos[] = {
        {135, 203, true}, {135, 202, false}, {135, 232, true},  {135, 233, false},
        {118, 215, true}, {117, 215, false}, {151, 215, true},  {152, 215, false},
        {118, 203, true}, {151, 232, true},  {117, 202, false}, {152, 233, false},
    };
    for (const auto& k : casos) {
        EXPECT_EQ(quimpo::tocado(std::int16_t(k.c), std::int16_t(k.cota), 100, 200), k.dentro)
            << "(" << k.c << ", " << k.cota << ")";
        // The box moves with the image's corner.
        EXPECT_EQ(
            quimpo::tocado(std::int16_t(k.c - 100 - 2), std::int16_t(k.cota - 200 + 441), -2, 441),
            k.dentro);
    }
}

// ---- the verdicts --------------------------------------------------------------

TEST(Partida, ElVeredictoSaleDeLosPuntos) {
    const std::pair<int, const char*> casos[] = {
        {0, "ERES UN TORPE, NO VES TRES EN UN BURRO"},
        {90, "ERES UN TORPE, NO VES TRES EN UN BURRO"},
        {100, "ERES UN TORPE, NO VES TRES EN UN BURRO"},
        {105, "HAS PROBADO A IR AL OCULISTA"},
        {150, "HAS PROBADO A IR AL OCULISTA"},
        {165, "POR TU BIEN ESPERO QUE NO VIVAS DE LA CAZA"},
        {195, "POR TU BIEN ESPERO QUE NO VIVAS DE LA CAZA"},
        {210, "VAS BIEN,SIGUE PROBANDO"},
        {250, "VAS BIEN,SIGUE PROBANDO"},
        {300, "CON ESTO PUEDES GANARTE LA VIDA ,  ERES UN HACHA"},
        {315, "ERES UNA MAQUINA, CASI PERFECTA"},
        {345, "ERES UNA MAQUINA, CASI PERFECTA"},
        {360, "ERES EL REY,EL SUPER,EL AS, YO NO LO HUBIERA HECHO MEJOR"},
        {1005, "ERES EL REY,EL SUPER,EL AS, YO NO LO HUBIERA HECHO MEJOR"},
    };
    for (const auto& [pu, frase] : casos)
        EXPECT_STREQ(quimpo::veredicto(std::int16_t(pu)), frase) << pu;
}

// ---- taunts, with sound and without ---------------------------------------------

// Where a hit writes its taunt: row 15, columns 12 to 34. The target's image
// would cover part of it when its top is between 185 and 239.
bool tapa_la_burla(int yy) {
    return yy >= 185 && yy <= 239;
}

TEST(Partida, ConSonidoLaBurlaYLaCaraTristeDuranLaMusica) {
    Oido oido;
    Vigia v;
    Tirador tirador(v);
    // Hits where the sad face fits on the screen and leaves the taunt clear.
    tirador.quiere = [](const Blanco& b) {
        return b.aciertos < 17 && !tapa_la_burla(b.y_tocado) && b.x_tocado >= 0 &&
               b.x_tocado <= 579;
    };
    v.mano = [&](const Maquina& m, int n, bool posicion) { return tirador(m, n, posicion); };
    oido.raton = [&](const Maquina& m) { return v.leer(m); };
    oido.tecla = teclas_de_partida("");

    struct Nota {
        double hz;
        std::int64_t t;
        std::string burla;
        int triste;  // light red pixels over the target's place
        int puntos;
    };
    std::vector<Nota> notas;
    std::optional<plataforma::ImagenRgb> primer_golpe;
    oido.al_sonar = [&](const Maquina& m, double hz) {
        if (m.monton.bloques_vivos() != 3) return;
        auto img = plataforma::imagen_de(m.video);
        notas.push_back({hz, oido.ahora_us() / 1000, banco::texto_en(img, 15, 12, 23),
                         cuenta_color(m.video, rojo_claro, quimpo::x, quimpo::y, quimpo::x + 60,
                                      std::min(quimpo::y + 38, 458)),
                         puntos_en(m.video)});
        if (!primer_golpe && std::abs(hz - 523) < 2) primer_golpe = img;
    };
    // After each tune: the first read of the next pass.
    struct Despues {
        std::int64_t t;
        std::string burla;
        int triste;
    };
    std::vector<Despues> despues;
    std::size_t notas_vistas = 0;
    v.mira = [&](const Maquina& m, int, bool posicion) {
        if (!posicion || notas.size() == notas_vistas) return;
        notas_vistas = notas.size();
        despues.push_back({oido.ahora_us() / 1000, texto(m.video, 15, 12, 23),
                           cuenta_color(m.video, rojo_claro, 0, 121, 639, 458)});
    };
    sonido = 1;
    plataforma::Opciones op;
    op.carpeta = carpeta_de_partida("juego-burlas");
    EXPECT_EQ(ejecutar_con(oido, una_partida, op), 0);

    // The hit tunes: "a", "s", "d" of 200 ms each, the taunt and the sad face
    // on the screen all through them.
    std::vector<std::string> burlas;
    for (std::size_t k = 0; k + 2 < notas.size(); ++k) {
        const auto& a = notas[k];
        if (std::abs(a.hz - 523) > 2 || std::abs(notas[k + 1].hz - 587) > 2 ||
            std::abs(notas[k + 2].hz - 659) > 2 || a.puntos != 15 * int(burlas.size() + 1))
            continue;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(notas[k + j].burla, a.burla) << "hit " << burlas.size() + 1;
            EXPECT_GT(notas[k + j].triste, 100) << "hit " << burlas.size() + 1;
            // each note 200 ms, give or take the clock's last tick
            EXPECT_GE(notas[k + j].t, a.t + 200 * j);
            EXPECT_LE(notas[k + j].t, a.t + 200 * j + 3);
        }
        burlas.push_back(a.burla);
    }
    const char* esperadas[] = {"QUE NO SE REPITA",
                               "MAMON",
                               "ESA ME HA DOLIDO",
                               "TU PADRE",
                               "CAPULLO",
                               "TE ESTAS PASANDO",
                               "TE VOY A DAR",
                               "ESTATE QUIETO VALE",
                               "INUTIL",
                               "YA TE DARE YO A TI",
                               "TU VIEJA",
                               "ESA ME HA DOLIDO",
                               "NO TIENTES TU SUERTE",
                               "NO TE LO CREES NI TU",
                               "YA FALLARAS",
                               "",
                               "QUE NO SE REPITA"};
    ASSERT_EQ(burlas.size(), 17u);
    for (int k = 0; k < 17; ++k) {
        std::string e = esperadas[k];
        e.resize(23, ' ');
        EXPECT_EQ(burlas[k], e) << "hit " << k + 1;
    }
    // Once the tune is over, both are gone before the next pass begins.
    ASSERT_FALSE(despues.empty());
    for (const auto& d : despues) {
        EXPECT_EQ(d.burla, std::string(23, ' '));
        EXPECT_EQ(d.triste, 0);
    }
    ASSERT_FALSE(notas.empty());
    ASSERT_NEAR(notas[0].hz, 523, 2) << "the first tune is the first hit's";
    const auto tras_el_primero = std::find_if(despues.begin(), despues.end(),
                                              [&](const Despues& d) { return d.t > notas[0].t; });
    ASSERT_NE(tras_el_primero, despues.end());
    EXPECT_GE(tras_el_primero->t, notas[0].t + 600) << "the first hit's tune holds the match up";
    ASSERT_TRUE(primer_golpe);
    EXPECT_TRUE(banco::igual_a_esperado(*primer_golpe, "juego_golpe"));
}

TEST(Partida, SinSonidoLaBurlaYLaCaraTristeNoLleganAVerse) {
    Partida p;
    Tirador tirador(p.v);
    tirador.quiere = [](const Blanco& b) { return b.aciertos < 4 && !tapa_la_burla(b.y_tocado); };
    p.v.mano = [&](const Maquina& m, int n, bool posicion) { return tirador(m, n, posicion); };
    int vistas = 0, ultimo = 0;
    std::int64_t t_antes = 0, hueco_max = 0;
    p.v.mira = [&](const Maquina& m, int, bool) {
        const int pu = puntos_en(m.video);
        const std::int64_t t = m.anfitrion.ahora_us();
        if (pu != ultimo) hueco_max = std::max(hueco_max, t - t_antes);  // the hit pass
        ultimo = pu;
        t_antes = t;
        vistas += cuenta_color(m.video, rojo_claro, quimpo::x - 10, 121, quimpo::x + 70, 458);
        vistas += cuenta_color(m.video, azul_claro, 88, 224, 279, 239);
    };
    p.jugar("juego-sin-sonido");
    ASSERT_TRUE(p.r.bien()) << p.r.error;
    EXPECT_EQ(ultimo, 60);
    EXPECT_EQ(vistas, 0);
    EXPECT_LT(hueco_max, 50 * 1000) << "a hit holds nothing up without sound";
    EXPECT_TRUE(p.r.tonos.empty());
}

// ---- five hits in one descent ------------------------------------------------------

TEST(Partida, CincoGolpesEnUnaBajadaLlevanLaCaraArribaPeroNoLosDeOtraBajada) {
    Partida p;
    Tirador tirador(p.v);
    int reinicios = 0;
    struct Golpe {
        int pasada, y;
    };
    std::vector<Golpe> golpes;
    std::vector<std::size_t> esperas_en;  // waits seen at each recorded pass
    tirador.quiere = [&](const Blanco& b) {
        const std::size_t vidas = p.esperas.size();
        if (vidas == 0 && reinicios == 0) {
            if (b.y == 161) return b.aciertos < 2;
            if (b.y == 201) return b.aciertos < 5;
            return false;
        }
        if (vidas == 0) return b.aciertos < 8;
        if (vidas == 1) return b.aciertos < 10 && b.y != 121;  // a reset would show
        return false;
    };
    p.v.mano = [&](const Maquina& m, int n, bool posicion) { return tirador(m, n, posicion); };
    int ultimo = 0;
    p.v.mira = [&](const Maquina& m, int n, bool posicion) {
        const auto& pas = p.v.pasadas;
        if (posicion) {
            const int pu = puntos_en(m.video);
            if (pu != ultimo) golpes.push_back({n - 1, pas.back().y});
            ultimo = pu;
            return;
        }
        esperas_en.push_back(p.esperas.size());
        const std::size_t k = pas.size() - 1;
        if (k > 0 && esperas_en[k] == esperas_en[k - 1] &&
            ((pas[k].y == 121 && pas[k - 1].y != 121) ||
             (pas[k].y == pas[k - 1].y && std::abs(pas[k].x - pas[k - 1].x) > 11)))
            ++reinicios;
    };
    p.jugar("juego-cinco");
    ASSERT_TRUE(p.r.bien()) << p.r.error;

    ASSERT_EQ(golpes.size(), 10u);
    EXPECT_EQ(golpes[0].y, 161);
    EXPECT_EQ(golpes[1].y, 161);
    for (int k = 2; k < 5; ++k) EXPECT_EQ(golpes[k].y, 201) << "hit " << k + 1;
    EXPECT_EQ(reinicios, 1) << "only the fifth hit of one descent sends the face up";
    // After the fifth hit, in a leftward sweep: from x 600 at the first speed.
    const auto& pas = p.v.pasadas;
    const int q = golpes[4].pasada;  // passes are counted from 1
    EXPECT_EQ(pas[q], (Pasada{598, 121}));
    EXPECT_EQ(pas[q + 1], (Pasada{596, 121}));
    const auto vidas = p.vidas();
    ASSERT_EQ(vidas.size(), 3u);
    int antes = 0, tras = 0;  // hits of the descents before and after the first life
    for (const auto& g : golpes) (g.pasada <= vidas[0].pasadas ? antes : tras) += 1;
    EXPECT_EQ(antes, 8);
    EXPECT_EQ(tras, 2);
    ASSERT_GT(p.esperas.size(), 3u);
    EXPECT_EQ(texto(p.esperas[3].pantalla, 16, 7, 28), "HAS PROBADO A IR AL OCULISTA");
}

// ---- the second stage --------------------------------------------------------------

TEST(Partida, LaSegundaFaseEmpiezaEnUnFinIzquierdoConDoscientosPuntos) {
    Partida p;
    Tirador tirador(p.v);
    int inicio = -1;      // first pass of the second stage
    int pasada_210 = -1;  // pass of the fourteenth hit
    int ultimo = 0;
    tirador.quiere = [&](const Blanco& b) {
        if (b.aciertos < 13) return true;
        // The fourteenth hit in a rightward sweep; then nothing.
        return b.aciertos == 13 && b.vy == 0 && b.vx > 0;
    };
    // A shot that a lost life stops at (480, 255), under the target's next dive.
    const int tiro_parado = 52;
    p.v.mano = [&](const Maquina& m, int n, bool posicion) {
        if (inicio > 0) return EstadoPuntero{468, 300, n == inicio + tiro_parado ? 1u : 0u};
        return tirador(m, n, posicion);
    };
    std::map<int, Video> pantallas;
    int borde = -1;  // from the image's left to the head's
    struct Marca {
        int n;
        bool negro1, negro2;
    };
    std::vector<Marca> marcas;  // what became of the pixels painted over the icons' places
    p.v.mira = [&](const Maquina& m, int n, bool posicion) {
        const auto& pas = p.v.pasadas;
        if (posicion) {
            const int pu = puntos_en(m.video);
            if (pu == 210 && ultimo != 210) pasada_210 = n - 1;
            ultimo = pu;
            if (inicio > 0) {
                marcas.push_back({n - 1, m.video.pixel(510, 40) == 0, m.video.pixel(560, 40) == 0});
                if (n <= inicio + 1 || n == inicio + 105) pantallas[n - 1] = m.video;
            }
            return;
        }
        if (n == 1) borde = primero_en_fila(m.video, 181, amarillo) - 3;
        if (inicio < 0 && pas.back().y == 124) inicio = n;
        if (inicio > 0) {
            // Painted by the test: the life-icon erase of the pass must clear them.
            auto& video = const_cast<Maquina&>(m).video;
            video.poner_pixel(510, 40, blanco);
            video.poner_pixel(560, 40, blanco);
        }
    };
    p.jugar("juego-segunda");
    ASSERT_TRUE(p.r.bien()) << p.r.error;
    ASSERT_GT(pasada_210, 0);
    ASSERT_GT(inicio, pasada_210);

    const auto& pas = p.v.pasadas;
    // 210 points in a rightward sweep: the leftward sweep after it runs first,
    // and the stage begins after its left side end.
    const int fila_210 = pas[pasada_210 - 1].y;
    EXPECT_GT(pas[pasada_210 - 1].x - pas[pasada_210 - 2].x, 0);
    EXPECT_EQ(pas[inicio - 2].y, fila_210 + 40 >= 460 ? 121 : fila_210 + 40)
        << "one leftward sweep";
    EXPECT_LT(pas[inicio - 2].x, 3);
    EXPECT_LT(pas[inicio - 2].x - pas[inicio - 3].x, 0);
    // Its first pass draws the face at (5, 124).
    EXPECT_EQ(pas[inicio - 1], (Pasada{5, 124}));
    ASSERT_TRUE(pantallas.count(inicio));
    EXPECT_EQ(primero_en_fila(pantallas[inicio], 124 + 20, amarillo), 5 + borde);

    // No hits: the first life after 104 passes, at (520, 433).
    const auto vidas = p.vidas();
    std::vector<Espera> en_segunda;
    for (const auto& w : vidas)
        if (w.pasadas >= inicio) en_segunda.push_back(w);
    ASSERT_FALSE(en_segunda.empty());
    const auto& w = en_segunda[0];
    EXPECT_EQ(w.pasadas, inicio - 1 + 104);
    EXPECT_EQ(pas[w.pasadas - 1], (Pasada{520, 433}));
    EXPECT_EQ(w.y, 121);
    EXPECT_EQ(cuenta_color(w.pantalla, amarillo, 520, 433, 579, 472), 0) << "the face is erased";
    // The missile that the life stopped stays where it was; the target passes
    // over that place on its next dive and nothing scores.
    EXPECT_EQ(w.pantalla.pixel(480, 255), blanco);
    ASSERT_GT(int(pas.size()), w.pasadas + 30);
    EXPECT_EQ(pas[w.pasadas], (Pasada{525, 124}));
    bool pasa_por_encima = false;
    for (int k = w.pasadas; k < int(pas.size()); ++k) {
        pasa_por_encima |= quimpo::tocado(480, 255, std::int16_t(pas[k].x), std::int16_t(pas[k].y));
        if (pas[k].y >= 433) break;  // the next life
        ASSERT_LT(k + 1, int(pas.size()));
        ASSERT_EQ(pas[k + 1].y, pas[k].y + 3) << "pass " << k + 2 << ": a hit sent the face up";
    }
    EXPECT_TRUE(pasa_por_encima) << "the test's stopped missile must lie in the target's way";
    EXPECT_EQ(puntos_en(en_segunda.back().pantalla), 210);

    // The life-icon erase runs on every pass of the stage.
    const int vidas_antes = int(vidas.size() - en_segunda.size());
    for (const auto& mk : marcas) {
        int muerto = vidas_antes;
        for (const auto& e : en_segunda) muerto += e.pasadas <= mk.n;
        if (mk.n < inicio) continue;
        EXPECT_EQ(mk.negro1, muerto == 1) << "pass " << mk.n;
        EXPECT_EQ(mk.negro2, muerto == 2) << "pass " << mk.n;
    }

    ASSERT_GT(p.esperas.size(), 0u);
    bool veredicto = false;
    for (const auto& e : p.esperas)
        veredicto |=
            e.pantalla.grafico() && texto(e.pantalla, 16, 7, 23) == "VAS BIEN,SIGUE PROBANDO";
    EXPECT_TRUE(veredicto);
}

TEST(Partida, DesdeMilPuntosLaLineaLlevaCuatroCifras) {
    Partida p;
    Tirador tirador(p.v);
    tirador.quiere = [](const Blanco& b) { return b.aciertos < 67; };
    p.v.mano = [&](const Maquina& m, int n, bool posicion) { return tirador(m, n, posicion); };
    std::string a_990;
    p.v.mira = [&](const Maquina& m, int, bool posicion) {
        if (posicion && a_990.empty() && puntos_en(m.video) == 990)
            a_990 = texto(m.video, 6, 7, 48);
    };
    p.jugar("juego-mil");
    ASSERT_TRUE(p.r.bien()) << p.r.error;
    const auto vidas = p.vidas();
    ASSERT_FALSE(vidas.empty());
    const std::string linea = texto(vidas.back().pantalla, 6, 7, 49);
    const int t = numero_en(vidas.back().pantalla, 6, 53);
    char esperada[80];
    std::snprintf(esperada, sizeof esperada, "PUNTOS --- 1005                   TIRADAS --- %.3d",
                  t);
    EXPECT_EQ(linea, esperada);
    EXPECT_EQ(t, tirador.disparos);
    char a_990_esperada[80];
    std::snprintf(a_990_esperada, sizeof a_990_esperada,
                  "PUNTOS --- 990                   TIRADAS --- %.3d",
                  std::stoi(a_990.substr(a_990.size() - 3)));
    EXPECT_EQ(a_990, a_990_esperada);
    bool rey = false;
    for (const auto& e : p.esperas)
        rey |=
            e.pantalla.grafico() && texto(e.pantalla, 16, 7, 56) ==
                                        "ERES EL REY,EL SUPER,EL AS, YO NO LO HUBIERA HECHO MEJOR";
    EXPECT_TRUE(rey);
}

// The score stops at 32767 rather than wrap: 2,184 hits make 32,760, the
// next ones leave it at 32767, and the match ends with the best verdict.
TEST(Partida, LosPuntosSeParanEn32767) {
    Partida p;
    Tirador tirador(p.v);
    int despues = 0;  // shots fired once the score has stopped
    tirador.quiere = [&](const Blanco& b) {
        return tirador.disparos < 2190 && (b.aciertos < 2184 || despues++ < 3);
    };
    p.v.mano = [&](const Maquina& m, int n, bool posicion) { return tirador(m, n, posicion); };
    int menor = 0;  // the lowest score the line ever showed
    p.v.mira = [&](const Maquina& m, int, bool posicion) {
        if (posicion) menor = std::min(menor, puntos_en(m.video));
    };
    p.jugar("juego-tope");
    ASSERT_TRUE(p.r.bien()) << p.r.error;
    EXPECT_EQ(menor, 0);  // no minus sign, no wrapped digits
    const auto vidas = p.vidas();
    ASSERT_FALSE(vidas.empty());
    EXPECT_EQ(texto(vidas.back().pantalla, 6, 7, 16), "PUNTOS --- 32767");
    bool rey = false;
    for (const auto& e : p.esperas)
        rey |=
            e.pantalla.grafico() && texto(e.pantalla, 16, 7, 56) ==
                                        "ERES EL REY,EL SUPER,EL AS, YO NO LO HUBIERA HECHO MEJOR";
    EXPECT_TRUE(rey);
}

TEST(Partida, LasCuentasSeParanEn32767) {
    const struct {
        int v, n, suma;
    } casos[] = {{0, 15, 15},        {32745, 15, 32760}, {32752, 15, 32767}, {32760, 15, 32767},
                 {32767, 15, 32767}, {0, 1, 1},          {32766, 1, 32767},  {32767, 1, 32767}};
    for (const auto& c : casos)
        EXPECT_EQ(quimpo::tope(std::int16_t(c.v), std::int16_t(c.n)), c.suma) << c.v << "+" << c.n;
}

// ---- a quick click -------------------------------------------------------------

// A click quicker than the game's reads (pressed and released between two of
// them, never seen down) still fires: before the pass's position read or
// before its button read, the shot leaves and hits.
TEST(Partida, UnClicRapidoEntreDosLecturasDispara) {
    for (bool antes_de_la_posicion : {true, false}) {
        SCOPED_TRACE(antes_de_la_posicion ? "before the position read" : "before the button read");
        Partida p;
        Tirador tirador(p.v);
        tirador.quiere = [&](const Blanco&) { return tirador.disparos == 0; };
        bool pendiente = false;
        p.v.mano = [&](const Maquina& m, int n, bool posicion) {
            EstadoPuntero e = tirador(m, n, posicion);
            if (posicion && (e.botones & 1)) pendiente = true;
            e.botones = 0;  // the button is never down at a read
            if (pendiente && posicion == antes_de_la_posicion) {
                e.clic = true;
                pendiente = false;
            }
            return e;
        };
        int puntos = 0, tiradas = 0;
        p.v.mira = [&](const Maquina& m, int, bool) {
            puntos = std::max(puntos, puntos_en(m.video));
            tiradas = std::max(tiradas, numero_en(m.video, 6, 52));
        };
        p.jugar("juego-clic");
        ASSERT_TRUE(p.r.bien()) << p.r.error;
        EXPECT_EQ(tirador.disparos, 1);
        EXPECT_EQ(tiradas, 1);
        EXPECT_EQ(puntos, 15);
    }
}

// The mouse reset puts the cannon in the middle: it stays there, wherever the
// hand held the mouse before, until the mouse moves. (The driver of the old
// recordings put it where the hand was.)
TEST(Partida, ElCanonEmpiezaEnMedioHastaQueSeMueveElRaton) {
    for (bool nuevo : {true, false}) {
        SCOPED_TRACE(nuevo ? "this driver" : "the old driver");
        Partida p;
        // The cannon's column as each pass's position read finds the screen.
        std::vector<int> canon;
        p.v.mira = [&](const Maquina& m, int n, bool posicion) {
            if (posicion && n >= 2 && n <= 40)
                canon.push_back(primero_en_fila(m.video, 470, azul_claro) - 2);
        };
        banco::Opciones o = p.opciones("juego-en-medio");
        o.maquina.raton_nuevo = nuevo;
        // The hand holds the mouse at column 100 from the start; it moves
        // after 20 passes.
        o.raton = [&](const Maquina& m) {
            p.v.leer(m);
            return EstadoPuntero{p.v.en_partida() < 20 ? 100 : 150, 300, 0};
        };
        p.r = banco::ejecutar(una_partida, respuestas(), o);
        ASSERT_TRUE(p.r.bien()) << p.r.error;
        std::vector<int> esperado(39, 150);
        std::fill(esperado.begin(), esperado.begin() + 20, nuevo ? 320 : 100);
        EXPECT_EQ(canon, esperado);
    }
}

// A jump of the pointer and a press at once (a touch, a click right after a
// jump), wherever they fall among the pass's two reads: the missile leaves
// from the new column, the cannon's 12 pixels to its muzzle further on. (The
// driver of the old recordings fired from the old column when they came
// between the two reads.)
TEST(Partida, UnSaltoYUnClicALaVezDisparanDesdeLaColumnaNueva) {
    struct Caso {
        const char* que;
        bool antes_de_la_posicion;  // taken at the position read, else at the button read
        bool rapido;                // a quick click, else the button held for 10 passes
        bool nuevo = true;          // the driver of this version
        int columna = 412;          // where the missile rises
    };
    const Caso casos[] = {
        {"before the position read, held", true, false},
        {"before the position read, a quick click", true, true},
        {"between the reads, held", false, false},
        {"between the reads, a quick click", false, true},
        {"the old driver, between the reads", false, true, false, 112},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Partida p;
        p.v.mano = [&](const Maquina&, int n, bool posicion) {
            EstadoPuntero e{n < 30 || (n == 30 && posicion != c.antes_de_la_posicion) ? 100 : 400,
                            300, 0};
            if (n == 30 && posicion == c.antes_de_la_posicion) {
                e.clic = c.rapido;
                e.botones = c.rapido ? 0 : 1;
            } else if (!c.rapido && n > 30 && n < 40) {
                e.botones = 1;
            }
            return e;
        };
        // The columns where a missile was seen rising, and the shots.
        std::set<int> columnas;
        int tiradas = 0;
        // (In its first sweep the face stays in its top row, far above.)
        p.v.mira = [&](const Maquina& m, int n, bool) {
            if (n > 150) return;
            for (int col : {112, 412})
                if (!filas_de_color(m.video, col, 380, 459, blanco).empty()) columnas.insert(col);
            tiradas = std::max(tiradas, numero_en(m.video, 6, 52));
        };
        banco::Opciones o = p.opciones("juego-salto");
        o.maquina.raton_nuevo = c.nuevo;
        p.r = banco::ejecutar(una_partida, respuestas(), o);
        ASSERT_TRUE(p.r.bien()) << p.r.error;
        EXPECT_EQ(columnas, std::set<int>{c.columna});
        EXPECT_EQ(tiradas, 1);
    }
}

// ---- a second match ----------------------------------------------------------------

TEST(Partida, LaSegundaPartidaEmpiezaComoLaPrimera) {
    Oido oido;
    Vigia v;
    Tirador tirador(v);
    // Three hits in the first match, one in the second.
    tirador.quiere = [&](const Blanco& b) {
        return b.aciertos < (v.comienzos.size() == 1 ? 3 : 1) && !tapa_la_burla(b.y_tocado);
    };
    v.mano = [&](const Maquina& m, int n, bool posicion) { return tirador(m, n, posicion); };
    oido.raton = [&](const Maquina& m) { return v.leer(m); };
    oido.tecla = teclas_de_partida("sn");
    std::vector<Video> inicios;
    v.mira = [&](const Maquina& m, int n, bool posicion) {
        if (n == 1 && posicion) inicios.push_back(m.video);
    };
    std::vector<std::string> burlas;
    int pu_visto = 0;  // the hit tune starts with new points; the closing tune does not
    oido.al_sonar = [&](const Maquina& m, double hz) {
        const int pu = puntos_en(m.video);
        if (m.monton.bloques_vivos() == 3 && std::abs(hz - 523) < 2 && pu > 0 && pu != pu_visto)
            burlas.push_back(texto(m.video, 15, 12, 16) + " " + texto(m.video, 6, 7, 48));
        pu_visto = pu;
    };
    sonido = 1;
    plataforma::Opciones op;
    op.carpeta = carpeta_de_partida("juego-dos");
    EXPECT_EQ(ejecutar_con(oido, dos_partidas, op), 0);

    ASSERT_EQ(inicios.size(), 2u);
    EXPECT_TRUE(plataforma::imagen_de(inicios[0]) == plataforma::imagen_de(inicios[1]))
        << "the second match's playfield differs from the first's";
    ASSERT_EQ(v.comienzos.size(), 2u);
    EXPECT_EQ(v.pasadas[v.comienzos[1]], (Pasada{3, 161}));
    ASSERT_EQ(burlas.size(), 4u);
    EXPECT_EQ(burlas[0].substr(0, 16), "QUE NO SE REPITA");
    EXPECT_EQ(burlas[2].substr(0, 16), "ESA ME HA DOLIDO");
    EXPECT_EQ(burlas[3], "QUE NO SE REPITA PUNTOS --- 015                   TIRADAS --- 001");
}

// ---- the replay question --------------------------------------------------------

TEST(Partida, SoloSYsDanOtraPartida) {
    using plataforma::Especial;
    const auto tecla = [](char c) { return *plataforma::tecla_de_caracter(char32_t(c)); };
    const std::pair<plataforma::Tecla, bool> casos[] = {
        {tecla('S'), true},
        {tecla('s'), true},
        {tecla('N'), false},
        {tecla('n'), false},
        {plataforma::tecla_especial(Especial::intro), false},
        {plataforma::tecla_especial(Especial::escape), false},
        {plataforma::tecla_especial(Especial::f1), false},
    };
    for (const auto& [respuesta, otra] : casos) {
        SCOPED_TRACE("key " + std::to_string(respuesta.ascii) + "/" +
                     std::to_string(respuesta.exploracion));
        Oido oido;
        Vigia v;
        oido.raton = [&](const Maquina& m) { return v.leer(m); };
        // The second match, if there is one, is declined.
        oido.tecla = teclas_de_partida(std::vector<plataforma::Tecla>{respuesta, tecla('n')});
        sonido = 0;
        plataforma::Opciones op;
        op.carpeta = banco::carpeta_temporal("juego-otra");
        EXPECT_EQ(ejecutar_con(oido, dos_partidas, op), 0);
        EXPECT_EQ(v.comienzos.size(), otra ? 2u : 1u);
    }
}

// ---- no memory for an image -----------------------------------------------------

TEST(Partida, SinMemoriaParaUnaImagenTerminaElPrograma) {
    for (int n = 1; n <= 3; ++n)
        for (bool falla : {false, true}) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (falla ? ", restore fails" : ""));
            banco::Opciones o;
            o.maquina.carpeta = banco::carpeta_temporal("juego-memoria");
            o.maquina.fallar_restauracion = falla;
            o.fallar_reserva = n;
            sonido = 0;
            auto r = banco::ejecutar(una_partida, respuestas(), o);
            ASSERT_TRUE(r.bien()) << r.error;
            EXPECT_EQ(r.estado, falla ? 1 : 0);
            EXPECT_TRUE(r.capturas.empty()) << "no key is waited for";
            if (falla) {
                // Still the graphics screen: the message stands under the mouse's.
                EXPECT_EQ(r.final.alto, 480);
                EXPECT_NE(banco::texto_en(r.final, 2, 1, 80).find(" memoria insuficiente"),
                          std::string::npos)
                    << banco::texto_en(r.final, 2, 1, 80);
            } else {
                EXPECT_EQ(r.final.alto, 400) << "the start-up text mode";
            }
        }
}

}  // namespace
