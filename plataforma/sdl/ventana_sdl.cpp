#include "plataforma/sdl/ventana_sdl.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plataforma/maquina/causas.hpp"
#include "plataforma/sdl/icono.hpp"
#include "plataforma/sdl/png.hpp"

namespace plataforma::sdl {

namespace {

constexpr int alto_vga = 480;
// The largest window at the largest scale.
constexpr SDL_Point mayor_ventana{Escala::veces_max * Video::ancho, Escala::veces_max* alto_vga};
// What a window falls back to when a larger one cannot be made.
constexpr SDL_Point menor_ventana{Video::ancho, alto_vga};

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

SDL_Point tamano_inicial(const Ajustes& a, const SDL_Rect* util, std::string* aviso) {
    // The largest 4:3 picture in w x h, no smaller than the window may be.
    auto ajustada = [](int w, int h) {
        const SDL_Rect r =
            rectangulo_imagen(std::max(w, Video::ancho / 2), std::max(h, alto_vga / 2));
        return SDL_Point{r.w, r.h};
    };
    auto avisar = [&](const std::string& que) {
        if (aviso)
            *aviso = que + " no cabe en el escritorio (" + std::to_string(util->w) + " x " +
                     std::to_string(util->h) + " libres)";
    };
    const int cabe = util ? std::min(util->w / Video::ancho, util->h / alto_vga) : INT32_MAX;
    if (a.escala.modo == Escala::Modo::veces) {
        const int n = a.escala.veces;
        if (n <= cabe) return {n * Video::ancho, n * alto_vga};
        if (cabe >= 1) {
            avisar("la escala " + std::to_string(n));
            if (aviso) *aviso += "; se toma la escala " + std::to_string(cabe);
            return {cabe * Video::ancho, cabe * alto_vga};
        }
        avisar("la escala " + std::to_string(n));
        if (aviso) *aviso += "; se toma la mayor imagen 4:3 que cabe";
        return ajustada(util->w, util->h);
    }
    if (a.ancho_ventana > 0 && a.alto_ventana > 0) {
        if (!util) {
            // No desktop to bound it: no larger than the largest scale.
            const SDL_Point t{std::min(a.ancho_ventana, mayor_ventana.x),
                              std::min(a.alto_ventana, mayor_ventana.y)};
            if (aviso && (t.x != a.ancho_ventana || t.y != a.alto_ventana))
                *aviso = "la ventana de " + std::to_string(a.ancho_ventana) + "x" +
                         std::to_string(a.alto_ventana) + " es mayor que la escala " +
                         std::to_string(Escala::veces_max) + "; se abre de " + std::to_string(t.x) +
                         "x" + std::to_string(t.y);
            return t;
        }
        if (a.ancho_ventana <= util->w && a.alto_ventana <= util->h)
            return {a.ancho_ventana, a.alto_ventana};
        const SDL_Point t{std::min(a.ancho_ventana, util->w), std::min(a.alto_ventana, util->h)};
        avisar("la ventana de " + std::to_string(a.ancho_ventana) + "x" +
               std::to_string(a.alto_ventana));
        if (aviso) *aviso += "; se abre de " + std::to_string(t.x) + "x" + std::to_string(t.y);
        return t;
    }
    if (cabe >= 2) return {2 * Video::ancho, 2 * alto_vga};
    const int w = util->w * 9 / 10, h = util->h * 9 / 10;
    if (a.escala.modo == Escala::Modo::entera && cabe >= 1) {
        const int k = std::max(1, std::min(w / Video::ancho, h / alto_vga));
        return {k * Video::ancho, k * alto_vga};
    }
    return ajustada(w, h);
}

Ventana::Ventana(std::string& error, const Ajustes& a) : escala_(a.escala) {
    // On X11 the window's pixels go straight to the server (shared memory),
    // without a 3D driver: only what changed is sent, and the blinking cursor
    // costs next to nothing.
    if (const char* v = SDL_GetCurrentVideoDriver(); v && std::strcmp(v, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    SDL_Rect util{};
    const bool hay_util = SDL_GetDisplayUsableBounds(0, &util) == 0 && util.w > 0 && util.h > 0;
    std::string aviso;
    SDL_Point t = tamano_inicial(a, hay_util ? &util : nullptr, &aviso);
    Uint32 banderas = SDL_WINDOW_RESIZABLE;
    if (a.pantalla_completa) banderas |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A window the server will not make, or whose pixels there is no memory
    // for, is tried again at the screen's own size, in a window.
    for (;;) {
        ventana_ = SDL_CreateWindow("TIROMETRO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    t.x, t.y, banderas);
        if (ventana_) {
            SDL_SetWindowMinimumSize(ventana_, Video::ancho / 2, alto_vga / 2);
            if (hay_util && !(banderas & SDL_WINDOW_FULLSCREEN_DESKTOP)) caber(a, util, t, aviso);
            conexion_ = ConexionX11::de(ventana_);
            if (conexion_) x11_ = LienzoX11::abrir(ventana_, *conexion_);
            if (x11_ || SDL_GetWindowSurface(ventana_)) break;
        }
        error = SDL_GetError();
        x11_.reset();
        conexion_.reset();
        if (ventana_) SDL_DestroyWindow(ventana_);
        ventana_ = nullptr;
        if (t.x <= menor_ventana.x && t.y <= menor_ventana.y &&
            !(banderas & SDL_WINDOW_FULLSCREEN_DESKTOP))
            return;
        std::fprintf(stderr,
                     "quimpo: no se puede abrir una ventana de %dx%d (%s); se abre de %dx%d\n", t.x,
                     t.y, error.c_str(), menor_ventana.x, menor_ventana.y);
        t = menor_ventana;
        banderas = SDL_WINDOW_RESIZABLE;
        aviso.clear();
    }
    if (!aviso.empty()) std::fprintf(stderr, "quimpo: %s\n", aviso.c_str());
    if (SDL_Surface* icono = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(icono_pixeles), icono_lado, icono_lado, 32, icono_lado * 4,
            SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(ventana_, icono);
        SDL_FreeSurface(icono);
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

void Ventana::caber(const Ajustes& a, const SDL_Rect& util, SDL_Point& t, std::string& aviso) {
    // The window's borders are the window manager's, known once it has taken
    // the window in: looked for only when the window is near the desktop's
    // size, for a moment.
    constexpr int holgura = 80;
    constexpr Uint64 espera_ms = 500;
    if (t.x + holgura <= util.w && t.y + holgura <= util.h) return;
    int arriba = 0, izquierda = 0, abajo = 0, derecha = 0;
    const Uint64 hasta = SDL_GetTicks64() + espera_ms;
    for (;;) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(ventana_, &arriba, &izquierda, &abajo, &derecha) == 0 &&
            (arriba | izquierda | abajo | derecha) != 0)
            break;
        if (SDL_GetTicks64() >= hasta) return;  // no borders (or none that SDL can tell)
        SDL_Delay(5);
    }
    const SDL_Rect hueco{util.x + izquierda, util.y + arriba, util.w - izquierda - derecha,
                         util.h - arriba - abajo};
    if (hueco.w <= 0 || hueco.h <= 0) return;
    std::string otro;
    const SDL_Point nuevo = tamano_inicial(a, &hueco, &otro);
    if (!otro.empty()) aviso = otro;
    if (nuevo.x != t.x || nuevo.y != t.y) {
        t = nuevo;
        SDL_SetWindowSize(ventana_, t.x, t.y);
    }
    // Centred in the desktop with its borders, all of it on the screen. A
    // window manager may take the place asked for as its frame's, not the
    // window's: where the window went is looked at, and the difference made up.
    const SDL_Point quiero{hueco.x + std::max(0, (hueco.w - t.x) / 2),
                           hueco.y + std::max(0, (hueco.h - t.y) / 2)};
    SDL_SetWindowPosition(ventana_, quiero.x, quiero.y);
    SDL_Point hay{};
    const Uint64 limite = SDL_GetTicks64() + espera_ms;
    do {
        SDL_Delay(5);
        SDL_PumpEvents();
        SDL_GetWindowPosition(ventana_, &hay.x, &hay.y);
    } while ((hay.x != quiero.x || hay.y != quiero.y) && SDL_GetTicks64() < limite &&
             !(hay.x == quiero.x + izquierda && hay.y == quiero.y + arriba));
    if (hay.x != quiero.x || hay.y != quiero.y)
        SDL_SetWindowPosition(ventana_, 2 * quiero.x - hay.x, 2 * quiero.y - hay.y);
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

bool Ventana::captura(const std::filesystem::path& carpeta) const {
    // The screen alone: the cursor and the arrow are not the program's.
    const std::vector<std::uint8_t> pantalla = cuadro_.pantalla();
    ImagenRgb img{Video::ancho, cuadro_.alto, {}};
    img.pixeles.reserve(pantalla.size());
    for (std::uint8_t p : pantalla) img.pixeles.push_back(cuadro_.paleta[p & 15]);
    std::string error;
    if (guardar_captura(carpeta, img, error)) return true;
    std::fprintf(stderr, "quimpo: no se puede guardar la captura en %s: %s\n",
                 carpeta.string().c_str(), error.c_str());
    return false;
}

void Ventana::presentar(const Cuadro& c) {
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
        cuadro_.debajo = c.debajo;
        cuadro_.t_us = c.t_us;
    }
    pintar(c.todo || repintar_);
}

void Ventana::repintar() {
    repintar_ = true;
    pintar(true);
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
