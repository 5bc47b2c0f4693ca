#include "quimpo/moslista.hpp"

#include <cstdint>
#include <cstdio>

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"

namespace quimpo {

void moslista(comun::listado lista[], const char* aviso) {
    std::int16_t i, p;
    char salida[80];

    _setvideomode(18);
    for (i = 1; i <= 15; i++) {
        _setcolor(i);
        _rectangle(2, i, i, std::int16_t(640 - i), std::int16_t(480 - i));
    }
    _setcolor(12);
    _moveto(20, 50);
    _registerfonts("*.fon");
    _setfont("t'tms rmn'");
    _outgtext("LOS CAMPEONES SON:");
    _unregisterfonts();

    for (p = 0; p <= 9; p++) {
        _settextcolor(2);
        _settextposition(std::int16_t(p + 7), 14);
        comun::listado& e = lista[9 - p];
        // Only a to z: every other byte is shown as it was typed.
        for (char* c = e.nombre; *c != '\0'; ++c)
            if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
        std::snprintf(salida, sizeof salida, "%-12s ----------------------  %.3d", e.nombre,
                      e.puntos);
        _outtext(salida);
    }
    // The one line that tells the player the file did not take the new score.
    if (aviso != nullptr) {
        _settextcolor(12);
        _settextposition(18, 14);
        _outtext(aviso);
    }

    getch();
    _setvideomode(-1);
}

}  // namespace quimpo
