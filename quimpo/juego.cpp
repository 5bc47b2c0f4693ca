// The match: the set-up and the playfield, the frame step that every movement
// loop runs, the sweeps of the first stage, the dives of the second, and the
// match end with the replay question.
#include "quimpo/juego.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comun/marcador_dat.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"
#include "quimpo/dispositivos/raton.hpp"
#include "quimpo/dispositivos/sonido.hpp"
#include "quimpo/marcador.hpp"

namespace quimpo {

std::int16_t x, y;

namespace {

// The four movement loops of a match. In every pass the target goes down by
// `baja` and then sideways by `paso` pixels (plus `nino` in the first stage)
// in the direction `sentido`; the loop runs while x has not gone past
// `limite`. A hit in the first stage counts towards five in the descent, and
// the fifth starts the target again at (`x_cinco`, 121) at the first speed; a
// hit in the second stage sends it back to the top row.
struct Bucle {
    std::int16_t baja;
    std::int16_t paso;
    std::int16_t sentido;  // 1 rightward (runs while x <= limite), -1 leftward (x >= limite)
    std::int16_t limite;
    bool primera;  // first stage: `nino` adds to the step, hits count towards five
    std::int16_t x_cinco;
};

enum { barrido_der, barrido_izq, picado_der, picado_izq };

const Bucle bucles[4] = {
    {0, 3, 1, 600, true, 0},   // first stage, rightward sweep
    {0, 2, -1, 3, true, 600},  // first stage, leftward sweep
    {3, 5, 1, 570, false, 0},  // second stage, rightward dive
    {3, 5, -1, 3, false, 0},   // second stage, leftward dive
};

// Where a match is: the sweeps and side ends of the first stage, the dives of
// the second, and the match end.
enum Tramo {
    va_derecha,
    lado_derecho,
    va_izquierda,
    lado_izquierdo,
    baja_derecha,
    baja_izquierda,
    final_partida
};

}  // namespace

bool tocado(std::int16_t c, std::int16_t cota, std::int16_t izquierda, std::int16_t arriba) {
    return cota > arriba + 2 && cota < arriba + 33 && c > izquierda + 17 && c < izquierda + 52;
}

std::int16_t tope(std::int16_t v, std::int16_t n) {
    return std::int16_t(std::min(v + n, 32767));
}

const char* veredicto(std::int16_t pu) {
    if (pu <= 100) return "ERES UN TORPE, NO VES TRES EN UN BURRO";
    if (pu <= 150) return "HAS PROBADO A IR AL OCULISTA";
    if (pu <= 200) return "POR TU BIEN ESPERO QUE NO VIVAS DE LA CAZA";
    if (pu <= 250) return "VAS BIEN,SIGUE PROBANDO";
    if (pu <= 300) return "CON ESTO PUEDES GANARTE LA VIDA ,  ERES UN HACHA";
    if (pu <= 350) return "ERES UNA MAQUINA, CASI PERFECTA";
    return "ERES EL REY,EL SUPER,EL AS, YO NO LO HUBIERA HECHO MEJOR";
}

void juego(std::int16_t s) {
    std::int16_t pu, t, muerto, insulto, dado, nino, misil, c, cota, altura, i, j;
    char resp;
    char marca[80];
    char *buffer, *triste, *cursor;

    // Every match starts from fresh copies of its tables.
    std::int16_t accion[5] = {3, 2, 4, 0, 1};  // PSET, PRESET, XOR, OR, AND
    char tono[5] = "asdf";
    char boom[4] = "hgf";
    char ok[33] = "asdgfdsdaasdgffdffghhggfdsdffdsa";
    char taco[17][22] = {"HAY",
                         "QUE NO SE REPITA",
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
                         ""};

    pu = t = muerto = insulto = dado = nino = misil = c = cota = altura = 0;

    // A sprite drawn on the screen goes into an image from the far heap; with
    // no memory for it the program ends.
    auto captura = [&](std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
        char* imagen = _fmalloc(std::uint16_t(_imagesize(x1, y1, x2, y2)));
        if (imagen == nullptr) {
            printf("\n memoria insuficiente");
            exit(!_setvideomode(-1));
        }
        _getimage(x1, y1, x2, y2, imagen);
        return imagen;
    };

    // The score line, at the text position and in the colour already set.
    auto linea_puntos = [&] {
        std::snprintf(marca, sizeof marca, "PUNTOS --- %.3d                   TIRADAS --- %.3d", pu,
                      t);
        _outtext(marca);
    };

    // The life icons of the lives lost: the one of the current count is
    // blacked out again every time.
    auto borra_vida = [&] {
        switch (muerto) {
            case 1:
                _setcolor(0);
                _rectangle(3, 500, 30, 530, 60);
                break;
            case 2:
                _setcolor(0);
                _rectangle(3, 540, 30, 580, 60);
                break;
            case 3:
                _setcolor(0);
                _rectangle(3, 580, 30, 620, 60);
                break;
        }
    };

    // The target reached the bottom: the tune, the message, a key. In the
    // first stage the target goes back to the top row before the count
    // rises; in the second its face is erased and a missile in flight stops
    // before the key.
    auto vida_menos = [&](bool segunda) {
        for (i = 0; i < 3; i++) beep(std::uint16_t(boom[i]), 50, s);
        if (!segunda) y = 121;
        muerto += 1;
        _settextcolor(9);
        _settextposition(17, 15);
        std::snprintf(marca, sizeof marca, "UNA VIDA MENOS COLEGA");
        _outtext(marca);
        if (segunda) {
            _setcolor(0);
            _rectangle(3, x, y, x + 59, y + 39);
            y = 121;
            altura = 1;
            misil = 0;
        }
        getch();
        _settextcolor(0);
        _settextposition(17, 15);
        std::snprintf(marca, sizeof marca, "%27s", "");
        _outtext(marca);
    };

    // A hit: the points, the taunt and the sad face for as long as the tune
    // plays, the missile sent to the top, and what the loop does with a hit.
    auto golpe = [&](const Bucle& b) {
        pu = tope(pu, 15);
        insulto += 1;
        _settextcolor(9);
        _settextposition(15, 12);
        std::snprintf(marca, sizeof marca, "%s", taco[insulto]);
        _outtext(marca);
        _settextcolor(3);
        _settextposition(6, 7);
        _putimage(x, y, triste, accion[0]);
        linea_puntos();
        for (i = 0; i < 3; i++) beep(std::uint16_t(tono[i]), 200, s);
        altura = 337;
        _settextposition(15, 12);
        std::snprintf(marca, sizeof marca, "%23s", "");
        _outtext(marca);
        _setcolor(0);
        _rectangle(3, x, y, x + 59, y + 39);
        if (b.primera) {
            dado += 1;
            if (dado == 5) {
                dado = 0;
                y = 121;
                x = b.x_cinco;
                nino = 0;
            }
        } else {
            y = 121;
        }
    };

    auto sigue = [&](const Bucle& b) { return b.sentido > 0 ? x <= b.limite : x >= b.limite; };

    // One pass of a movement loop.
    auto pasada = [&](const Bucle& b) {
        pos(&i, &j);
        y += b.baja;
        x += b.sentido * ((b.primera ? nino : 0) + b.paso);
        _putimage(x, y, buffer, accion[0]);
        _setcolor(0);
        _rectangle(3, 1, 459, 639, 479);
        _putimage(i, 459, cursor, accion[0]);
        _setcolor(15);
        if (izq() != 0 && misil == 0) {
            misil = 1;
            altura = 1;
            c = i + 12;
            t = tope(t, 1);
            _settextcolor(3);
            _settextposition(6, 7);
            linea_puntos();
        }
        if (misil == 1) {
            cota = 460 - altura;
            _setpixel(c, cota);
            _setcolor(0);
            _setpixel(c, cota + 4);
            _setcolor(15);
        }
        altura += 4;
        if (cota < 119) {
            altura = 1;
            misil = 0;
        }
        // Only a missile in flight, or the top where a flight ends, can hit:
        // the place where a lost life stopped a missile scores nothing.
        if ((misil == 1 || cota < 119) && tocado(c, cota, x, y)) golpe(b);
        if (insulto > 15) insulto = 0;
    };

    // A side end of the first stage: the face erased, a drop of 40 pixels,
    // and at the bottom a life lost.
    auto lado = [&](std::int16_t x1, std::int16_t x2) {
        _setcolor(0);
        _rectangle(3, x1, y, x2, y + 39);
        y += 40;
        if (y >= 460) {
            vida_menos(false);
            dado = 0;
            nino = -1;
        }
        borra_vida();
    };

    system("cls");
    _setvideomode(18);
    _setbkcolor(0L);
    instala();

    // The sad face.
    _setcolor(12);
    _ellipse(3, 45, 163, 75, 197);
    _setcolor(15);
    _ellipse(3, 53, 173, 58, 178);
    _ellipse(3, 63, 173, 68, 178);
    _setcolor(1);
    _ellipse(2, 53, 173, 58, 178);
    _ellipse(2, 63, 173, 68, 178);
    _setcolor(9);
    _arc(50, 185, 70, 250, 65, 190, 55, 190);
    _setcolor(0);
    _setpixel(55, 175);
    _setpixel(65, 175);
    triste = captura(30, 161, 90, 199);

    // The banner and its heading.
    for (i = 1; i <= 15; i++) {
        _setcolor(i);
        _rectangle(2, i, i, 639 - i, 120 - i);
    }
    _setcolor(12);
    _moveto(50, 30);
    _registerfonts("*.fon");
    _setfont("t'tms rmn'");
    _outgtext("  DALE  A  GUMO ");
    _unregisterfonts();

    // The target face, over the sad one.
    _setcolor(14);
    _ellipse(3, 45, 163, 75, 197);
    _setcolor(15);
    _ellipse(3, 53, 173, 58, 178);
    _ellipse(3, 63, 173, 68, 178);
    _setcolor(1);
    _ellipse(2, 53, 173, 58, 178);
    _ellipse(2, 63, 173, 68, 178);
    _arc(50, 170, 70, 190, 55, 182, 65, 182);
    _setcolor(0);
    _setpixel(55, 175);
    _setpixel(65, 175);

    // The cannon, and its copies for the three lives.
    _setcolor(12);
    _rectangle(3, 328, 460, 332, 464);
    _setcolor(2);
    _rectangle(3, 324, 464, 336, 467);
    _setcolor(9);
    _rectangle(3, 320, 467, 340, 472);
    _setcolor(5);
    _rectangle(3, 323, 472, 327, 475);
    _rectangle(3, 333, 472, 337, 475);
    cursor = captura(318, 459, 342, 477);
    _putimage(500, 30, cursor, accion[0]);
    _putimage(540, 30, cursor, accion[0]);
    _putimage(580, 30, cursor, accion[0]);

    buffer = captura(30, 160, 87, 199);
    _setcolor(0);
    _rectangle(3, 30, 161, 90, 199);

    i = j = 0;
    _settextcolor(3);
    _settextposition(6, 7);
    linea_puntos();
    x = 0;
    y = 161;

    Tramo tramo = va_derecha;
    while (tramo != final_partida) {
        switch (tramo) {
            case va_derecha:
                while (sigue(bucles[barrido_der])) pasada(bucles[barrido_der]);
                tramo = lado_derecho;
                break;
            case lado_derecho:
                lado(x - 28, x + 39);
                if (muerto >= 3) {
                    tramo = final_partida;
                    break;
                }
                nino += 1;
                tramo = va_izquierda;
                break;
            case va_izquierda:
                while (sigue(bucles[barrido_izq])) pasada(bucles[barrido_izq]);
                tramo = lado_izquierdo;
                break;
            case lado_izquierdo:
                lado(x, x + 59);
                if (muerto >= 3) {
                    tramo = final_partida;
                    break;
                }
                nino += 1;
                if (pu >= 200) {
                    x = 0;
                    y = 121;
                    tramo = baja_derecha;
                } else {
                    tramo = va_derecha;
                }
                break;
            case baja_derecha:
            case baja_izquierda: {
                const Bucle& b = bucles[tramo == baja_derecha ? picado_der : picado_izq];
                while (sigue(b)) {
                    pasada(b);
                    if (y > 430) vida_menos(true);
                    borra_vida();
                    if (muerto >= 3) break;
                }
                if (muerto >= 3)
                    tramo = final_partida;
                else
                    tramo = tramo == baja_derecha ? baja_izquierda : baja_derecha;
                break;
            }
            case final_partida:
                break;
        }
    }

    // The match end.
    for (i = 0; i < 32; i++) beep(std::uint16_t(ok[i]), 150, s);
    _ffree(buffer);
    _ffree(cursor);
    _ffree(triste);
    _settextcolor(9);
    _settextposition(16, 7);
    std::strcpy(marca, veredicto(pu));
    _outtext(marca);
    getch();

    marcador(comun::archivo_marcador, pu);

    _settextcolor(12);
    _settextposition(2, 9);
    std::strcpy(marca, "OTRA PARTIDITA: (S/N)       ");
    _outtext(marca);
    resp = char(getch());
    if (resp >= 'A' && resp <= 'Z') resp = char(resp - 'A' + 'a');
    if (resp == 's') return;
    _setvideomode(-1);
    exit(0);
}

}  // namespace quimpo
