// Painting the window: the frame's changes (the machine has drawn the cursor
// and the arrow into it), scaled by nearest neighbour onto the window's
// surface, with the host's labels over them, and only the rectangles that
// changed sent to the display.
#include <algorithm>

#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/fuente_vga.hpp"
#include "plataforma/sdl/ventana_sdl.hpp"

namespace plataforma::sdl {

// Converts the palette once to the surface's pixel format, then scales through columnas_ and
// filas_, the window edges of each frame column and row. A full paint in pintar must have filled
// both tables; pintar has also checked the 4 bytes a pixel that these 32-bit writes need.
void Ventana::pintar_zona(const Zona& z) {
    SDL_Surface* s = lienzo();
    const Cuadro& c = cuadro_;
    std::uint32_t color[std::tuple_size_v<decltype(c.paleta)>];
    for (std::size_t i = 0; i < std::size(color); ++i) {
        const std::uint32_t rgb = c.paleta[i];
        color[i] = SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
    }
    auto fila_de = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                std::size_t(y) * std::size_t(s->pitch));
    };
    const int bx0 = columnas_[std::size_t(z.x0)], bx1 = columnas_[std::size_t(z.x1)];
    for (int sy = z.y0; sy < z.y1; ++sy) {
        const int dy0 = filas_[std::size_t(sy)], dy1 = filas_[std::size_t(sy) + 1];
        // A reduced picture leaves some rows without a window line: with 400 rows in 240 lines,
        // row 0 spans 0 to 0 and is skipped, row 1 spans 0 to 1 and is painted.
        if (dy0 == dy1) continue;
        std::uint32_t* f = fila_de(dy0);
        const std::uint8_t* origen = c.pixeles.data() + std::size_t(sy) * Video::ancho;
        // Only the first window line is scaled; the loop after it copies that line down. An index
        // beyond the palette takes colour 0 instead of reading past the table.
        for (int sx = z.x0; sx < z.x1; ++sx)
            std::fill(f + columnas_[std::size_t(sx)], f + columnas_[std::size_t(sx) + 1],
                      color[origen[sx] < std::size(color) ? origen[sx] : 0]);
        for (int dy = dy0 + 1; dy < dy1; ++dy) std::copy(f + bx0, f + bx1, fila_de(dy) + bx0);
    }
}

// Runs on every paint, as the zones just painted may have covered a label, and adds what it drew
// to `rects` so that it is sent too.
void Ventana::pintar_rotulos(SDL_Surface* s, std::vector<SDL_Rect>& rects) const {
    // The VGA's own letters, white on the palette's blue in a white frame,
    // enlarged with the picture.
    const int k = std::max(1, imagen_.h / 480) * 2;
    auto rotulo = [&](const std::string& texto, bool centrado) {
        if (texto.empty()) return;
        // The width is counted in converted bytes, one glyph each: in UTF-8 a letter may take
        // several.
        const std::string bytes = cp437::de_utf8(texto);
        const int margen = 4 * k;
        // For a picture 960 high k is 4, so three letters need 3 * 32 + 2 * 16 = 128 by 64 + 32 =
        // 96. k is always even, which keeps the frame's k / 2 whole.
        const int w = int(bytes.size()) * 8 * k + 2 * margen, h = 16 * k + 2 * margen;
        SDL_Rect r{imagen_.x + (imagen_.w - w) / 2, imagen_.y + (imagen_.h - h) / 2, w, h};
        if (!centrado) {
            r.x = imagen_.x + imagen_.w - w - margen;
            r.y = imagen_.y + margen;
        }
        const SDL_Rect superficie{0, 0, s->w, s->h};
        SDL_Rect visible{};
        if (!SDL_IntersectRect(&r, &superficie, &visible)) return;
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, 255, 255, 255));
        SDL_Rect fondo{r.x + k / 2, r.y + k / 2, r.w - k, r.h - k};
        SDL_FillRect(s, &fondo, SDL_MapRGB(s->format, 0, 0, 0xAA));
        const std::uint32_t blanco = SDL_MapRGB(s->format, 255, 255, 255);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const Glifo& g = glifo_vga(std::uint8_t(bytes[i]));
            for (int gy = 0; gy < 16; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    // Bit 7 is the leftmost dot: gx 0 tests 0x80, gx 7 tests 0x01.
                    if (!(g[std::size_t(gy)] & (0x80 >> gx))) continue;
                    SDL_Rect p{r.x + margen + (int(i) * 8 + gx) * k, r.y + margen + gy * k, k, k};
                    SDL_FillRect(s, &p, blanco);  // clipped to the surface
                }
        }
        rects.push_back(visible);
    };
    rotulo(rotulo_centro_, true);
    rotulo(rotulo_esquina_, false);
}

void Ventana::pintar(bool todo) {
    SDL_Surface* s = lienzo();
    // Leaves repintar_ as it is, so a pending full repaint waits for the next call.
    if (!s || s->format->BytesPerPixel != 4) return;
    // Read only after lienzo(), which raises repintar_ when it hands out a new surface.
    if (repintar_) todo = true;
    const Cuadro& c = cuadro_;
    const int alto = c.alto;
    std::vector<Zona> zonas;
    if (todo) {
        imagen_ = rectangulo_imagen(s->w, s->h, escala_);
        columnas_.resize(Video::ancho + 1);
        filas_.resize(std::size_t(alto) + 1);
        // Multiplying before dividing keeps rounding from adding up, and neighbours share an edge,
        // so there are no gaps: 640 columns on 960 pixels give edges 0, 1, 3, 4.
        for (int i = 0; i <= Video::ancho; ++i)
            columnas_[std::size_t(i)] = imagen_.x + int(std::int64_t(i) * imagen_.w / Video::ancho);
        for (int i = 0; i <= alto; ++i)
            filas_[std::size_t(i)] = imagen_.y + int(std::int64_t(i) * imagen_.h / alto);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        zonas.push_back({0, 0, Video::ancho, alto});
    } else {
        // The rows that changed, in bands, each with the columns that changed in it.
        for (int y = 0; y < alto && std::size_t(y) < c.cambios.size(); ++y) {
            const Cuadro::Tramo t = c.cambios[std::size_t(y)];
            if (t.x0 >= t.x1) continue;
            // Only a row right below the last band joins it, and the band takes the union of
            // columns: 10..20 and then 40..50 become 10..50.
            if (!zonas.empty() && zonas.back().y1 == y) {
                Zona& b = zonas.back();
                b.y1 = y + 1;
                b.x0 = std::min(b.x0, t.x0);
                b.x1 = std::max(b.x1, t.x1);
            } else {
                zonas.push_back({t.x0, y, t.x1, y + 1});
            }
        }
    }

    std::vector<SDL_Rect> rects;
    for (const Zona& z : zonas) {
        if (z.x0 >= z.x1 || z.y0 >= z.y1) continue;
        pintar_zona(z);
        const SDL_Rect r{columnas_[std::size_t(z.x0)], filas_[std::size_t(z.y0)],
                         columnas_[std::size_t(z.x1)] - columnas_[std::size_t(z.x0)],
                         filas_[std::size_t(z.y1)] - filas_[std::size_t(z.y0)]};
        if (r.w > 0 && r.h > 0) rects.push_back(r);
    }
    pintar_rotulos(s, rects);
    // The window's own surface is not 32 bits here, so the picture is converted into it before
    // sending.
    if (s == sombra_) {
        SDL_Surface* w = SDL_GetWindowSurface(ventana_);
        if (todo) {
            SDL_BlitSurface(s, nullptr, w, nullptr);
        } else {
            for (SDL_Rect r : rects) {
                // SDL writes the clipped rectangle back into the destination, so it gets its own
                // copy.
                SDL_Rect destino = r;
                SDL_BlitSurface(s, &r, w, &destino);
            }
        }
    }
    enviar(todo, rects);
    repintar_ = false;
}

}  // namespace plataforma::sdl
