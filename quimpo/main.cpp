// The program shell: the sound question, the title sequence, the read-me, and
// one match after another until the player declines the next one.
#include "quimpo/main.hpp"

#include <cstdint>

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/juego.hpp"
#include "quimpo/presen.hpp"
#include "quimpo/tabla.hpp"

namespace quimpo {

int main() {
    std::int16_t sonido = 0;

    inicia_marcador();  // the table and the transfer record start zero-filled

    system("cls");
    printf("\n\n\n\n\t\t QUIERES SONIDO  (0) PARA ANULARLO");
    // An answer that is not a number plays sound when it begins with an s
    // ("si"), and leaves the game silent otherwise; the rest of that line is
    // dropped so that it does not become a champion's name.
    if (scanf("%d", &sonido) != 1) {
        char letra = 0;
        scanf("%c", &letra);  // the %d has skipped the blanks before it
        sonido = letra == 's' || letra == 'S' ? 1 : 0;
        descarta_entrada();
    }
    presen(sonido);
    system("type leeme.doc");
    getch();
    system("cls");
    for (;;) juego(sonido);
}

}  // namespace quimpo
