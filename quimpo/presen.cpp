// Stand-in for the title sequence: the graphics screen and a key.
#include "quimpo/presen.hpp"

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"

namespace quimpo {

void presen(std::int16_t) {
    system("cls");
    _setvideomode(18);
    getch();
    _setvideomode(-1);
}

}  // namespace quimpo
