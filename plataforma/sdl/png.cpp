#include "plataforma/sdl/png.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "plataforma/video.hpp"

namespace plataforma {

ImagenRgb imagen_de(const Video& v) {
    ImagenRgb img{Video::ancho, v.alto(), {}};
    img.pixeles.reserve(std::size_t(img.ancho) * img.alto);
    for (std::uint8_t p : v.pixeles()) img.pixeles.push_back(v.rgb(p));
    return img;
}

bool guardar_png(const std::filesystem::path& archivo, const ImagenRgb& imagen) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, imagen.ancho, imagen.alto, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return false;
    SDL_LockSurface(s);
    for (int y = 0; y < imagen.alto; ++y) {
        auto* fila = static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch;
        for (int x = 0; x < imagen.ancho; ++x) {
            const std::uint32_t c = imagen.en(x, y);
            fila[3 * x] = std::uint8_t(c >> 16);
            fila[3 * x + 1] = std::uint8_t(c >> 8);
            fila[3 * x + 2] = std::uint8_t(c);
        }
    }
    SDL_UnlockSurface(s);
    const bool bien = IMG_SavePNG(s, archivo.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return bien;
}

bool guardar_png(const std::filesystem::path& archivo, const ImagenRgb& imagen,
                 const std::vector<std::uint8_t>& alfa) {
    if (alfa.size() != imagen.pixeles.size()) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, imagen.ancho, imagen.alto, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    SDL_LockSurface(s);
    for (int y = 0; y < imagen.alto; ++y) {
        auto* fila = static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch;
        for (int x = 0; x < imagen.ancho; ++x) {
            const std::uint32_t c = imagen.en(x, y);
            fila[4 * x] = std::uint8_t(c >> 16);
            fila[4 * x + 1] = std::uint8_t(c >> 8);
            fila[4 * x + 2] = std::uint8_t(c);
            fila[4 * x + 3] = alfa[std::size_t(y) * imagen.ancho + x];
        }
    }
    SDL_UnlockSurface(s);
    const bool bien = IMG_SavePNG(s, archivo.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return bien;
}

std::optional<ImagenRgb> leer_png(const std::filesystem::path& archivo) {
    SDL_Surface* leida = IMG_Load(archivo.string().c_str());
    if (!leida) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(leida, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(leida);
    if (!s) return std::nullopt;
    ImagenRgb img{s->w, s->h, {}};
    img.pixeles.reserve(std::size_t(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* fila = static_cast<const std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            img.pixeles.push_back(std::uint32_t(fila[3 * x]) << 16 |
                                  std::uint32_t(fila[3 * x + 1]) << 8 | fila[3 * x + 2]);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return img;
}

}  // namespace plataforma
