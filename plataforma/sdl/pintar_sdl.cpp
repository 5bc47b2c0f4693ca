// Painting the window: the frame's changes, scaled by nearest neighbour onto
// the window's surface, with the overlays drawn over them, and only the
// rectangles that changed sent to the display.
#include <algorithm>

#include "plataforma/maquina/consola.hpp"
#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/fuente_vga.hpp"
#include "plataforma/sdl/ventana_sdl.hpp"

namespace plataforma::sdl {

namespace {

constexpr int cursor_primera_linea = 13;
constexpr int cursor_lineas = 2;

constexpr const char* dibujo_flecha[] = {
    "B",        "BB",       "BWB",       "BWWB",       "BWWWB",       "BWWWWB",
    "BWWWWWB",  "BWWWWWWB", "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWBBBBB", "BWWBWWB",
    "BWB BWWB", "BB  BWWB", "B    BWWB", "     BWWB",  "      BB",
};
constexpr int alto_flecha = int(std::size(dibujo_flecha));
constexpr int ancho_flecha = 11;

}  // namespace

void Ventana::zonas_de_capas(const Cuadro& c, std::vector<Zona>& zonas) const {
    if (c.cursor.visible && c.cursor.encendido) {
        const int y = c.cursor.fila * Video::alto_celda + cursor_primera_linea;
        zonas.push_back({c.cursor.columna * Video::ancho_celda, y,
                         (c.cursor.columna + 1) * Video::ancho_celda, y + cursor_lineas});
    }
    if (c.puntero.visible)
        zonas.push_back({c.puntero.x, c.puntero.y,
                         std::min(Video::ancho, c.puntero.x + ancho_flecha),
                         std::min(cuadro_.alto, c.puntero.y + alto_flecha)});
}

void Ventana::pintar_zona(const Zona& z) {
    SDL_Surface* s = lienzo();
    const Cuadro& c = cuadro_;
    std::uint32_t color[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = c.paleta[std::size_t(i)];
        color[i] = SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
    }
    auto fila_de = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                std::size_t(y) * std::size_t(s->pitch));
    };
    // One screen pixel covers a block of window pixels (nearest neighbour).
    auto llenar = [&](int x0, int y0, int x1, int y1, std::uint32_t col) {
        for (int y = filas_[std::size_t(y0)]; y < filas_[std::size_t(y1)]; ++y) {
            std::uint32_t* f = fila_de(y);
            std::fill(f + columnas_[std::size_t(x0)], f + columnas_[std::size_t(x1)], col);
        }
    };
    const int bx0 = columnas_[std::size_t(z.x0)], bx1 = columnas_[std::size_t(z.x1)];
    for (int sy = z.y0; sy < z.y1; ++sy) {
        const int dy0 = filas_[std::size_t(sy)], dy1 = filas_[std::size_t(sy) + 1];
        if (dy0 == dy1) continue;
        std::uint32_t* f = fila_de(dy0);
        const std::uint8_t* origen = c.pixeles.data() + std::size_t(sy) * Video::ancho;
        for (int sx = z.x0; sx < z.x1; ++sx)
            std::fill(f + columnas_[std::size_t(sx)], f + columnas_[std::size_t(sx) + 1],
                      color[origen[sx] & 15]);
        for (int dy = dy0 + 1; dy < dy1; ++dy) std::copy(f + bx0, f + bx1, fila_de(dy) + bx0);
    }
    // The overlays, where they fall inside the zone.
    if (c.cursor.visible && c.cursor.encendido) {
        const int fila = c.cursor.fila, columna = c.cursor.columna;
        const int x0 = std::max(z.x0, columna * Video::ancho_celda);
        const int x1 = std::min(z.x1, (columna + 1) * Video::ancho_celda);
        const int y0 = std::max(z.y0, fila * Video::alto_celda + cursor_primera_linea);
        const int y1 =
            std::min(z.y1, fila * Video::alto_celda + cursor_primera_linea + cursor_lineas);
        if (x0 < x1 && y0 < y1) llenar(x0, y0, x1, y1, color[Consola::color_consola]);
    }
    if (c.puntero.visible) {
        const std::uint32_t negro = SDL_MapRGB(s->format, 0, 0, 0);
        const std::uint32_t blanco = SDL_MapRGB(s->format, 255, 255, 255);
        for (int ay = 0; ay < alto_flecha; ++ay)
            for (int ax = 0; dibujo_flecha[ay][ax]; ++ax) {
                const char p = dibujo_flecha[ay][ax];
                const int x = c.puntero.x + ax, y = c.puntero.y + ay;
                if (p == ' ' || x < z.x0 || x >= z.x1 || y < z.y0 || y >= z.y1) continue;
                llenar(x, y, x + 1, y + 1, p == 'B' ? negro : blanco);
            }
    }
}

void Ventana::pintar_rotulos(SDL_Surface* s, std::vector<SDL_Rect>& rects) const {
    // The VGA's own letters, white on the palette's blue in a white frame,
    // enlarged with the picture.
    const int k = std::max(1, imagen_.h / 480) * 2;
    auto rotulo = [&](const std::string& texto, bool centrado) {
        if (texto.empty()) return;
        const std::string bytes = cp437::de_utf8(texto);
        const int margen = 4 * k;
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

void Ventana::pintar(bool todo, bool capas_cambiadas, const Cuadro& antes) {
    SDL_Surface* s = lienzo();
    if (!s || s->format->BytesPerPixel != 4) return;
    if (repintar_) todo = true;
    const Cuadro& c = cuadro_;
    const int alto = c.alto;
    std::vector<Zona> zonas;
    if (todo) {
        imagen_ = rectangulo_imagen(s->w, s->h, escala_);
        columnas_.resize(Video::ancho + 1);
        filas_.resize(std::size_t(alto) + 1);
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
            if (!zonas.empty() && zonas.back().y1 == y) {
                Zona& b = zonas.back();
                b.y1 = y + 1;
                b.x0 = std::min(b.x0, t.x0);
                b.x1 = std::max(b.x1, t.x1);
            } else {
                zonas.push_back({t.x0, y, t.x1, y + 1});
            }
        }
        // The overlays where they were and where they are.
        if (capas_cambiadas) {
            zonas_de_capas(antes, zonas);
            zonas_de_capas(c, zonas);
        } else if (!zonas.empty()) {
            zonas_de_capas(c, zonas);  // repainted screen pixels under an overlay
        }
        for (Zona& z : zonas) {  // an overlay of the last mode may lie outside this one
            z.y0 = std::min(z.y0, alto);
            z.y1 = std::min(z.y1, alto);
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
    if (s == sombra_) {
        SDL_Surface* w = SDL_GetWindowSurface(ventana_);
        if (todo) {
            SDL_BlitSurface(s, nullptr, w, nullptr);
        } else {
            for (SDL_Rect r : rects) {
                SDL_Rect destino = r;
                SDL_BlitSurface(s, &r, w, &destino);
            }
        }
    }
    enviar(todo, rects);
    repintar_ = false;
}

}  // namespace plataforma::sdl
