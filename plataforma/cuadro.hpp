// Frames out: at a sync point where a refresh is due, the machine hands its
// host one frame, the screen as the program has finished drawing it, with what
// is not video memory drawn over it (the text cursor, the mouse pointer). The
// host shows frames as they come; where a frame ends is the machine's choice.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plataforma/video.hpp"

namespace plataforma {

struct Cuadro {
    int alto = 400;                          // rows: 400 in the text mode, 480 in the graphics mode
    bool grafico = false;                    // the graphics mode (the game draws its own cannon)
    std::vector<std::uint8_t> pixeles;       // Video::ancho x alto palette indices, row by row
    std::array<std::uint32_t, 16> paleta{};  // each index's colour as shown, 0xRRGGBB

    // The text cursor: an underline in the console's colour on scan lines 13
    // and 14 of its cell, lit in every other blink phase.
    struct Cursor {
        bool visible = false;
        bool encendido = false;
        int fila = 0, columna = 0;
        bool operator==(const Cursor&) const = default;
    } cursor;
    // The mouse driver's arrow, its hot spot at (x, y).
    struct Puntero {
        bool visible = false;
        int x = 0, y = 0;
        bool operator==(const Puntero&) const = default;
    } puntero;

    // What changed since the frame before: everything (the first frame,
    // another mode or palette), or in each row the columns x0 .. x1-1 (none
    // when x0 == x1). The overlays are compared by the host itself.
    bool todo = true;
    struct Tramo {
        int x0 = 0, x1 = 0;
    };
    std::vector<Tramo> cambios;  // alto rows

    std::int64_t t_us = 0;  // the machine's time of the frame

    std::uint8_t en(int x, int y) const { return pixeles[std::size_t(y) * Video::ancho + x]; }
};

// Makes the frames and keeps their cadence: a display of 60 Hz, and a frame
// due at each of its refreshes, on machine time. The program's sync points
// fall anywhere; the frame of a refresh is the screen at the first sync point
// at or just before the refresh (up to `holgura_ns` early), and the next
// refresh is one interval on from that one, not from the sync point, so the
// frames keep an even spacing: at the default pace a pass of a match takes
// half an interval and exactly every second pass is shown.
class Cadencia {
  public:
    static constexpr std::int64_t intervalo_ns = 16'666'667;  // 60 Hz
    static constexpr std::int64_t holgura_ns = 3'000'000;
    // The cursor blinks every 16 refreshes.
    static constexpr std::int64_t parpadeo_ns = 16 * intervalo_ns;

    // Whether a sync point at machine time `t_ns` is where a frame is due.
    bool toca(std::int64_t t_ns) const { return t_ns >= proximo_ns_ - holgura_ns; }
    // When the next frame is due (machine time).
    std::int64_t proximo_ns() const { return proximo_ns_ - holgura_ns; }

    // Whether the screen or its overlays differ from the last frame.
    bool cambio(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p) const;

    // The frame of the screen `v` with its overlays at `t_ns`, or null when
    // nothing changed since the last one (then no refresh is spent).
    const Cuadro* hacer(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p,
                        std::int64_t t_ns);

    // The program waited for a key until `t_ns`: the next frame is whole and
    // due at once, and the cadence counts on from it (what was shown during
    // the wait is the host's timing, not the program's).
    void reanudar(std::int64_t t_ns) {
        hay_ = false;
        proximo_ns_ = t_ns;
    }

  private:
    Cuadro cuadro_;
    bool hay_ = false;             // cuadro_ holds a frame handed out
    std::uint64_t version_ = 0;    // the video memory's version in it
    std::int64_t proximo_ns_ = 0;  // the refresh the next frame is for
};

}  // namespace plataforma
