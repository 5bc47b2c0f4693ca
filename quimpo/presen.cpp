// The title and credits sequence.
#include "quimpo/presen.hpp"

#include <cstdio>
#include <cstring>

#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"
#include "quimpo/dispositivos/sonido.hpp"

namespace quimpo {

namespace {

// The author credit: three words with the blank-hyphen-blank-hyphen-blank
// separator, 28 characters in all, revealed one a note.
constexpr char credito_autor[] = "CANICA - - TROMPO - - PELOTA";
static_assert(sizeof credito_autor == 29, "the author credit is 28 characters");

// The workshop credit under the picture: 24 characters, the last a blank.
constexpr char credito_taller[] = "TALLER DE JUEGOS CASERO ";
static_assert(sizeof credito_taller == 25, "the workshop credit is 24 characters");
static_assert(credito_taller[23] == ' ', "the workshop credit ends in a blank");

}  // namespace

void presen(std::int16_t s) {
    char yo[29];
    char note[31] = "asddasddasdgfdssdffgfddfdssdsa";
    char buf[80];
    std::int16_t p, i, x, y;
    char* buffer;
    std::int16_t accion[5] = {3, 2, 4, 0, 1};  // PSET, PRESET, XOR, OR, AND

    std::memcpy(yo, credito_autor, sizeof yo);

    system("cls");
    _setvideomode(18);
    _setbkcolor(0L);

    _settextcolor(4);
    _settextposition(4, 12);
    _outtext("PROGRAMADO POR: ");

    // The credit, one character a note: each slides in from column 32 to its
    // own column, leaving copies that the next one writes over. The last two
    // notes would land right of column 32, so they only play.
    _settextcolor(10);
    for (p = 0; p < 30; p++) {
        beep(std::uint16_t(note[p]), 150, s);
        for (i = 32; i >= p + 5; i--) {
            _settextposition(7, i);
            std::snprintf(buf, sizeof buf, "%c", yo[p]);
            _outtext(buf);
        }
    }

    // The picture: a shelf line, the frame, the face, and its speech bubble.
    _setcolor(6);
    _moveto(40, 77);
    _lineto(250, 77);
    _setcolor(3);
    _rectangle(2, 1, 1, 270, 290);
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
    _setcolor(7);
    _ellipse(2, 80, 170, 85, 175);
    _ellipse(2, 90, 165, 100, 173);
    _ellipse(2, 110, 125, 250, 175);

    _settextcolor(11);
    _settextposition(10, 16);
    _outtext(" \xAD NO PROBLEM !");
    _settextcolor(9);
    _settextposition(17, 8);
    _outtext(credito_taller);

    // Capture the picture one pixel beyond the frame on every side. Without
    // the memory for it the game cannot go on: leave quietly.
    buffer = _fmalloc(std::uint16_t(_imagesize(0, 0, 271, 291)));
    if (buffer == nullptr) {
        exit(_setvideomode(-1) == 0 ? 1 : 0);
    }
    _getimage(0, 0, 271, 291, buffer);

    // Slide it down and to the right; the earlier copies stay as steps.
    x = 1;
    y = 1;
    while (x <= 61) {
        x += 6;
        y += 5;
        _putimage(x, y, buffer, accion[0]);
    }
    _ffree(buffer);

    _settextposition(20, 44);
    _outtext("                                       ");
    _settextcolor(12);
    _settextposition(18, 17);
    _outtext("TIROMETRO");

    getch();
    _setvideomode(-1);
}

}  // namespace quimpo
