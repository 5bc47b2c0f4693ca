#include "plataforma/sdl/ventana_sdl.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plataforma/causas.hpp"
#include "plataforma/sdl/png.hpp"

namespace plataforma::sdl {

namespace {

constexpr int alto_vga = 480;

bool cursor_encendido(const Cuadro& c) {
    return c.cursor.visible && c.cursor.encendido;
}

// The overlays as they are drawn: a cursor that is dark is not there.
bool mismas_capas(const Cuadro& a, const Cuadro& b) {
    const bool ca = cursor_encendido(a), cb = cursor_encendido(b);
    if (ca != cb ||
        (ca && (a.cursor.fila != b.cursor.fila || a.cursor.columna != b.cursor.columna)))
        return false;
    return a.puntero == b.puntero || (!a.puntero.visible && !b.puntero.visible);
}

}  // namespace

SDL_Rect rectangulo_imagen(int w, int h) {
    SDL_Rect r{0, 0, w, h};
    if (std::int64_t(w) * 3 > std::int64_t(h) * 4) {
        r.w = int(std::int64_t(h) * 4 / 3);
        r.x = (w - r.w) / 2;
    } else {
        r.h = int(std::int64_t(w) * 3 / 4);
        r.y = (h - r.h) / 2;
    }
    return r;
}

SDL_Rect rectangulo_imagen(int w, int h, const Escala& e) {
    if (e.modo != Escala::Modo::ajustada) {
        const int k = std::min(w / Video::ancho, h / alto_vga);
        if (k >= 1)
            return {(w - k * Video::ancho) / 2, (h - k * alto_vga) / 2, k * Video::ancho,
                    k * alto_vga};
    }
    return rectangulo_imagen(w, h);
}

SDL_Point tamano_inicial(const Ajustes& a, const SDL_Rect* util) {
    if (a.escala.modo == Escala::Modo::veces)
        return {a.escala.veces * Video::ancho, a.escala.veces * alto_vga};
    if (a.ancho_ventana > 0 && a.alto_ventana > 0) return {a.ancho_ventana, a.alto_ventana};
    if (!util || (util->w >= 2 * Video::ancho && util->h >= 2 * alto_vga))
        return {2 * Video::ancho, 2 * alto_vga};
    const int w = util->w * 9 / 10, h = util->h * 9 / 10;
    if (a.escala.modo == Escala::Modo::entera) {
        const int k = std::max(1, std::min(w / Video::ancho, h / alto_vga));
        return {k * Video::ancho, k * alto_vga};
    }
    const SDL_Rect r = rectangulo_imagen(std::max(w, Video::ancho / 2), std::max(h, alto_vga / 2));
    return {r.w, r.h};
}

Ventana::Ventana(std::string& error, const Ajustes& a) : escala_(a.escala) {
    // On X11 the window's pixels go straight to the server (shared memory),
    // without a 3D driver: only what changed is sent, and the blinking cursor
    // costs next to nothing.
    if (const char* v = SDL_GetCurrentVideoDriver(); v && std::strcmp(v, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    SDL_Rect util{};
    const bool hay_util = SDL_GetDisplayUsableBounds(0, &util) == 0;
    const SDL_Point t = tamano_inicial(a, hay_util ? &util : nullptr);
    Uint32 banderas = SDL_WINDOW_RESIZABLE;
    if (a.pantalla_completa) banderas |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    ventana_ = SDL_CreateWindow("TIROMETRO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, t.x,
                                t.y, banderas);
    if (!ventana_) {
        error = SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(ventana_, Video::ancho / 2, alto_vga / 2);
    conexion_ = ConexionX11::de(ventana_);
    if (conexion_) x11_ = LienzoX11::abrir(ventana_, *conexion_);
    if (!x11_ && !SDL_GetWindowSurface(ventana_)) {
        error = SDL_GetError();
        SDL_DestroyWindow(ventana_);
        ventana_ = nullptr;
        return;
    }
    cuadro_.pixeles.assign(std::size_t(Video::ancho) * cuadro_.alto, 0);
    for (int i = 0; i < 16; ++i) cuadro_.paleta[std::size_t(i)] = Video::paleta[std::size_t(i)];
    // A first, black frame at once, so the window shows up without waiting for
    // the program.
    if (SDL_Surface* s = lienzo()) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        enviar(true, {});
    }
}

Ventana::~Ventana() {
    if (ventana_) {
        // An event that arrived during the last wait made SDL send the window a
        // wake-up message over a second X connection; destroying the window
        // before the server has taken that message makes it an error that
        // ends the process. So the window goes out of sight now and away a
        // moment later.
        SDL_HideWindow(ventana_);
        const Uint64 hasta = SDL_GetTicks64() + 20;
        while (SDL_GetTicks64() < hasta) {
            SDL_PumpEvents();
            SDL_Delay(2);
        }
        x11_.reset();
        SDL_DestroyWindow(ventana_);
    }
    SDL_FreeSurface(sombra_);
}

SDL_Rect Ventana::imagen() const {
    int w = 1, h = 1;
    SDL_GetWindowSize(ventana_, &w, &h);
    return rectangulo_imagen(std::max(w, 1), std::max(h, 1), escala_);
}

bool Ventana::completa() const {
    return (SDL_GetWindowFlags(ventana_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Ventana::rotulos(const std::string& centro, const std::string& esquina) {
    if (centro == rotulo_centro_ && esquina == rotulo_esquina_) return;
    rotulo_centro_ = centro;
    rotulo_esquina_ = esquina;
    repintar();  // what a label leaves is the picture again
}

void Ventana::pantalla_completa() {
    const bool completa = SDL_GetWindowFlags(ventana_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(ventana_, completa ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repintar();
}

void Ventana::cursor_del_sistema(bool sobre_la_imagen) {
    const int quiero = cuadro_.grafico && sobre_la_imagen ? SDL_DISABLE : SDL_ENABLE;
    if (quiero != cursor_sistema_) {
        SDL_ShowCursor(quiero);
        cursor_sistema_ = quiero;
    }
}

void Ventana::captura(const std::filesystem::path& carpeta) const {
    ImagenRgb img{Video::ancho, cuadro_.alto, {}};
    img.pixeles.reserve(cuadro_.pixeles.size());
    for (std::uint8_t p : cuadro_.pixeles) img.pixeles.push_back(cuadro_.paleta[p & 15]);
    for (int n = 0; n < 10000; ++n) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "quimpo-%04d.png", n);
        const auto archivo = carpeta / nombre;
        std::error_code ec;
        if (std::filesystem::exists(archivo, ec)) continue;
        errno = 0;
        if (!guardar_png(archivo, img)) {
            const int e = errno;
            std::fprintf(stderr, "quimpo: no se puede escribir %s: %s\n", archivo.string().c_str(),
                         e ? causa(e).c_str() : "no se sabe por qué");
        }
        return;
    }
}

void Ventana::presentar(const Cuadro& c) {
    const Cuadro antes_capas{.cursor = cuadro_.cursor, .puntero = cuadro_.puntero};
    if (c.todo || cuadro_.pixeles.size() != c.pixeles.size()) {
        cuadro_ = c;
    } else {
        // The frame kept is the one before: only what changed is copied.
        for (std::size_t y = 0; y < c.cambios.size(); ++y) {
            const auto [x0, x1] = c.cambios[y];
            const std::size_t fila = y * std::size_t(Video::ancho);
            if (x0 < x1)
                std::copy(c.pixeles.begin() + std::ptrdiff_t(fila + std::size_t(x0)),
                          c.pixeles.begin() + std::ptrdiff_t(fila + std::size_t(x1)),
                          cuadro_.pixeles.begin() + std::ptrdiff_t(fila + std::size_t(x0)));
        }
        cuadro_.alto = c.alto;
        cuadro_.grafico = c.grafico;
        cuadro_.paleta = c.paleta;
        cuadro_.cursor = c.cursor;
        cuadro_.puntero = c.puntero;
        cuadro_.todo = c.todo;
        cuadro_.cambios = c.cambios;
        cuadro_.t_us = c.t_us;
    }
    pintar(c.todo || repintar_, !mismas_capas(antes_capas, c), antes_capas);
}

void Ventana::repintar() {
    repintar_ = true;
    pintar(true, true, cuadro_);
}

void Ventana::reenviar() {
    // The pixels painted last are still there (not a new surface, nor the
    // copy that is blitted over): they are sent again.
    if (SDL_Surface* s = lienzo(); s && s != sombra_ && !repintar_) {
        enviar(true, {});
        return;
    }
    repintar();
}

SDL_Surface* Ventana::lienzo() {
    if (x11_) {
        bool nuevo = false;
        if (SDL_Surface* s = x11_->superficie(nuevo)) {
            if (nuevo) repintar_ = true;
            return s;
        }
        x11_.reset();  // the server took no new one: SDL's surface from here on
        repintar_ = true;
    }
    SDL_Surface* s = SDL_GetWindowSurface(ventana_);
    if (!s || s->format->BytesPerPixel == 4) return s;
    if (!sombra_ || sombra_->w != s->w || sombra_->h != s->h) {
        SDL_FreeSurface(sombra_);
        sombra_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888);
        repintar_ = true;
    }
    return sombra_;
}

void Ventana::enviar(bool todo, const std::vector<SDL_Rect>& rects) {
    if (x11_) {
        if (todo)
            x11_->enviar_todo();
        else if (!rects.empty())
            x11_->enviar(rects.data(), int(rects.size()));
        return;
    }
    if (todo)
        SDL_UpdateWindowSurface(ventana_);
    else if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(ventana_, rects.data(), int(rects.size()));
}

}  // namespace plataforma::sdl
