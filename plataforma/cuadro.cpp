/*
 * Compares the screen with the last frame, kept in cuadro_, and brings that copy up to date only
 * where they differ. The palette, the height and the video version decide how much work a frame
 * takes.
 */
#include "plataforma/cuadro.hpp"

#include <algorithm>

namespace plataforma {

namespace {

std::array<std::uint32_t, 16> paleta_de(const Video& v) {
    std::array<std::uint32_t, 16> p{};
    for (int i = 0; i < 16; ++i) p[std::size_t(i)] = v.rgb(std::uint8_t(i));
    return p;
}

}  // namespace

// True exactly when hacer would return a frame.
bool Cadencia::cambio(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p) const {
    return !hay_ || v.alto() != cuadro_.alto || v.version() != version_ || !(c == cuadro_.cursor) ||
           !(p == cuadro_.puntero) || paleta_de(v) != cuadro_.paleta;
}

// The pointer returned is to cuadro_, which the next frame overwrites. With a refresh due at 100
// ms, a frame made at 98 ms sets the next one for 116.67 ms, not 114.67.
const Cuadro* Cadencia::hacer(const Video& v, const Cuadro::Cursor& c, const Cuadro::Puntero& p,
                              std::int64_t t_ns) {
    const auto paleta = paleta_de(v);
    const int alto = v.alto();
    Cuadro& q = cuadro_;
    const bool todo = !hay_ || alto != q.alto || paleta != q.paleta;
    if (!todo && v.version() == version_ && c == q.cursor && p == q.puntero) return nullptr;

    const auto pix = v.pixeles();
    // When only an overlay changed, every row keeps this empty span.
    q.cambios.assign(std::size_t(alto), {});
    if (todo) {
        q.pixeles.assign(pix.begin(), pix.end());
    } else if (v.version() != version_) {
        for (int y = 0; y < alto; ++y) {
            const std::uint8_t* nueva = pix.data() + std::size_t(y) * Video::ancho;
            std::uint8_t* vieja = q.pixeles.data() + std::size_t(y) * Video::ancho;
            if (std::equal(nueva, nueva + Video::ancho, vieja)) continue;
            // The scans need no bounds, since the row is known to differ somewhere. A change in
            // columns 8 to 15 gives {8, 16}.
            int x0 = 0, x1 = Video::ancho;
            while (nueva[x0] == vieja[x0]) ++x0;
            while (nueva[x1 - 1] == vieja[x1 - 1]) --x1;
            q.cambios[std::size_t(y)] = {x0, x1};
            std::copy(nueva + x0, nueva + x1, vieja + x0);
        }
    }
    q.alto = alto;
    q.grafico = v.grafico();
    q.paleta = paleta;
    q.cursor = c;
    q.puntero = p;
    q.todo = todo;
    q.t_us = t_ns / 1000;
    hay_ = true;
    version_ = v.version();

    // The refresh after this one. A frame long after its refresh (the screen
    // stood still, or the program waited) starts the count again from here.
    proximo_ns_ =
        t_ns >= proximo_ns_ + intervalo_ns ? t_ns + intervalo_ns : proximo_ns_ + intervalo_ns;
    return &q;
}

}  // namespace plataforma
