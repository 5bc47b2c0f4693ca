// Stand-in for the match: the graphics screen, a key, and the replay question.
#include "quimpo/juego.hpp"

#include <cstring>

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"

namespace quimpo {

std::int16_t x, y;

void juego(std::int16_t) {
    char marca[80];
    system("cls");
    _setvideomode(18);
    getch();
    _setvideomode(-1);
    _settextcolor(12);
    _settextposition(2, 9);
    std::strcpy(marca, "OTRA PARTIDITA: (S/N)       ");
    _outtext(marca);
    char resp = char(getch());
    if (resp >= 'A' && resp <= 'Z') resp = char(resp - 'A' + 'a');
    if (resp == 's') return;
    _setvideomode(-1);
    exit(0);
}

}  // namespace quimpo
