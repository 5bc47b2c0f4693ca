// Frames out: at a sync point where a refresh is due, the machine hands its
// host one frame, the screen as the program has finished drawing it, with what
// is not video memory drawn over it (the text cursor, the mouse pointer): the
// host only scales its pixels and shows them. The host shows frames as they
// come; where a frame ends is the machine's choice.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "plataforma/maquina/video.hpp"

namespace plataforma {

struct Cuadro {
    int alto = 400;        // rows: 400 in the text mode, 480 in the graphics mode
    bool grafico = false;  // the graphics mode (the game draws its own cannon)
    // Video::ancho x alto colour indices, row by row: the screen's (0 .. 15)
    // with the cursor and the arrow drawn over it (the arrow's own black and
    // white are the indices negro and blanco).
    std::vector<std::uint8_t> pixeles;
    static constexpr std::uint8_t negro = 16, blanco = 17;
    std::array<std::uint32_t, 18> paleta{};  // each index's colour as shown, 0xRRGGBB
    // The screen's own pixels where the cursor and the arrow cover it: (index
    // into pixeles, value).
    std::vector<std::pair<std::uint32_t, std::uint8_t>> debajo;

    // The text cursor: an underline in the console's colour on scan lines 13
    // and 14 of its cell, lit in every other blink phase. (Drawn into pixeles
    // already, as the pointer is.)
    struct Cursor {
        bool visible = false;
        bool encendido = false;
        int fila = 0, columna = 0;
        bool operator==(const Cursor&) const = default;
    } cursor;
    // The mouse driver's arrow, its hot spot at (x, y); and whether the
    // program is using the mouse now (see Raton::en_uso): the host then keeps
    // its pointer inside the window.
    struct Puntero {
        bool visible = false;
        int x = 0, y = 0;
        bool en_uso = false;
        bool operator==(const Puntero&) const = default;
    } puntero;

    // What changed since the frame before: everything (the first frame,
    // another mode or palette), or in each row the columns x0 .. x1-1 (none
    // when x0 == x1), the cursor's and the arrow's moves among them.
    bool todo = true;
    struct Tramo {
        int x0 = 0, x1 = 0;
    };
    std::vector<Tramo> cambios;  // alto rows

    std::int64_t t_us = 0;  // the machine's time of the frame

    std::uint8_t en(int x, int y) const { return pixeles[std::size_t(y) * Video::ancho + x]; }
    // The screen alone, without the cursor and the arrow (what a screenshot
    // keeps).
    std::vector<std::uint8_t> pantalla() const;
};

// The cursor and the arrow as they are drawn: the cursor on these scan lines
// of its cell, the arrow from its hot spot at the top left corner.
constexpr int cursor_primera_linea = 13, cursor_lineas = 2;
constexpr int alto_flecha = 17, ancho_flecha = 11;

// The frame of the screen `v` as it stands, with these overlays drawn over it
// (all of it changed).
Cuadro cuadro_de(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p);

// Makes the frames and keeps their cadence: a display of 60 Hz, its
// refreshes an even interval apart on machine time (which is the host's clock
// give or take a few ms). The frame of a refresh is the screen as it stood at
// the last sync point before it: the machine keeps the screen at each sync
// point that comes before the refresh, and hands the last one kept out when
// the host's clock reaches the refresh. So frames are shown evenly spaced
// whatever the program's sync points, and each is the latest whole screen:
// at the default pace (a pass of a match is just under half an interval)
// every second pass, at half the pace every pass.
class Cadencia {
  public:
    static constexpr std::int64_t intervalo_ns = 16'666'667;  // 60 Hz
    // The cursor blinks every 16 refreshes.
    static constexpr std::int64_t parpadeo_ns = 16 * intervalo_ns;
    static constexpr std::int64_t nunca = INT64_MAX;

    // A sync point at machine time `t_ns`: the screen `v` is whole, with
    // these overlays. Kept as the frame of the coming refresh when it
    // changed; after a refresh that got no frame, kept as a late frame, due
    // at once. Keeping a screen copies, of the rows written since the last
    // one kept (the video memory's marks, which this clears), the columns
    // that differ from it, and only the sync
    // points near the refresh keep one: those closer to it than twice the
    // longest stretch between two sync points before the last frame (the
    // others would be kept for nothing, a later one coming before the
    // refresh). `ultima`: no other sync point comes before the refresh (the
    // program waits for input), so the screen is kept wherever it falls.
    void tomar(Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p, std::int64_t t_ns,
               bool ultima = false);
    // When the frame kept is due (ns on the host's clock); `nunca` when there
    // is none.
    std::int64_t plazo_ns() const { return hay_pendiente_ ? proximo_ns_ : nunca; }
    // The refresh that shows the screen as it is at machine time `t_ns`: the
    // first one at or after it, on the count of refreshes kept here.
    std::int64_t refresco_de(std::int64_t t_ns) const;
    // Whether the screen or its overlays differ from the last frame kept or
    // handed out.
    bool cambio(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p) const;
    // Hands the frame kept out (with what changed since the frame before);
    // only when plazo_ns() is not `nunca`. `ahora_ns` is the host's clock.
    const Cuadro& entregar(std::int64_t ahora_ns);
    // The host was shown a frame of another's making: the next one is whole.
    void otro_cuadro() { hay_ = false; }

  private:
    // Puts the screen's own pixels back where the last frame's cursor and
    // arrow lie, and marks them as changed for the next frame.
    void quitar_capas();

    // The last frame handed out. Its pixels are the screen kept since, and
    // carry the cursor and the arrow only from a frame's handing out to the
    // next keeping: each row the program changes is copied once, where it
    // differs, and the next frame is made in place.
    Cuadro cuadro_;
    Cuadro pendiente_;  // the screen kept for the coming refresh, but its pixels (in cuadro_)
    std::array<Cuadro::Tramo, 480>
        tramos_{};        // the columns of each row changed since the last frame
    bool entero_ = true;  // the pixels were kept whole since the last frame
    bool hay_ = false;    // a frame was handed out
    bool hay_pendiente_ = false;
    std::uint64_t version_ = 0, version_pendiente_ = 0;  // video memory's versions in them
    std::int64_t proximo_ns_ = 0;                        // the coming refresh
    std::int64_t ultima_ns_ = 0;                         // the last sync point
    std::int64_t hueco_ns_ = 0, hueco_previo_ns_ = 0;    // the longest stretch between two
};

}  // namespace plataforma
