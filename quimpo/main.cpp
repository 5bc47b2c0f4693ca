// The program shell: the sound question, the title sequence, the read-me, and
// one match after another until the player declines the next one.
#include "quimpo/main.hpp"

#include <cstdint>

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/juego.hpp"
#include "quimpo/presen.hpp"

namespace quimpo {

int main() {
    std::int16_t sonido = 0;

    system("cls");
    printf("\n\n\n\n\t\t QUIERES SONIDO  (0) PARA ANULARLO");
    scanf("%d", &sonido);
    presen(sonido);
    system("type leeme.doc");
    getch();
    system("cls");
    for (;;) juego(sonido);
}

}  // namespace quimpo
