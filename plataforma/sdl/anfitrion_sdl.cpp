#include "plataforma/sdl/anfitrion_sdl.hpp"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "plataforma/ajustes.hpp"
#include "plataforma/maquina.hpp"
#include "plataforma/opciones_programa.hpp"
#include "plataforma/sdl/arranque.hpp"
#include "plataforma/sdl/png.hpp"
#include "plataforma/sdl/senales.hpp"

namespace plataforma::sdl {

namespace {

constexpr int alto_vga = 480;
// The VGA's text cursor: scan lines 13 and 14 of the 16 of a cell, blinking
// every 16 frames.
constexpr int cursor_primera_linea = 13;
constexpr int cursor_lineas = 2;
constexpr std::int64_t parpadeo_us = 266'667;
// A quick click must still be seen by the game's next mouse reads.
constexpr std::int64_t pulsacion_minima_us = 25'000;
constexpr std::int64_t sin_plazo = INT64_MAX;
// How often the sync points take the window's events.
constexpr std::int64_t bombeo_us = 2'000;

// The mouse driver's arrow: B black outline, W white, blank transparent. The
// hot spot is the top left corner.
constexpr const char* dibujo_flecha[] = {
    "B",        "BB",       "BWB",       "BWWB",       "BWWWB",       "BWWWWB",
    "BWWWWWB",  "BWWWWWWB", "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWBBBBB", "BWWBWWB",
    "BWB BWWB", "BB  BWWB", "B    BWWB", "     BWWB",  "      BB",
};
constexpr int alto_flecha = int(std::size(dibujo_flecha));
constexpr int ancho_flecha = 11;

// One code point from UTF-8 text; moves `p` past it. 0 at the end; invalid
// bytes give U+FFFD.
char32_t siguiente_caracter(const unsigned char*& p) {
    const unsigned char b = *p;
    if (b == 0) return 0;
    ++p;
    if (b < 0x80) return b;
    int resto = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (resto < 0) return 0xFFFD;
    char32_t c = b & (0x3F >> resto);
    for (; resto > 0; --resto) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

std::optional<Especial> especial_de(SDL_Keycode k) {
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Especial::intro;
        case SDLK_ESCAPE:
            return Especial::escape;
        case SDLK_BACKSPACE:
            return Especial::retroceso;
        case SDLK_TAB:
            return Especial::tabulador;
        case SDLK_F1:
            return Especial::f1;
        case SDLK_F2:
            return Especial::f2;
        case SDLK_F3:
            return Especial::f3;
        case SDLK_F4:
            return Especial::f4;
        case SDLK_F5:
            return Especial::f5;
        case SDLK_F6:
            return Especial::f6;
        case SDLK_F7:
            return Especial::f7;
        case SDLK_F8:
            return Especial::f8;
        case SDLK_F9:
            return Especial::f9;
        case SDLK_F10:
            return Especial::f10;
        case SDLK_F11:
            return Especial::f11;
        case SDLK_UP:
            return Especial::arriba;
        case SDLK_DOWN:
            return Especial::abajo;
        case SDLK_LEFT:
            return Especial::izquierda;
        case SDLK_RIGHT:
            return Especial::derecha;
        case SDLK_HOME:
            return Especial::inicio;
        case SDLK_END:
            return Especial::fin;
        case SDLK_PAGEUP:
            return Especial::repag;
        case SDLK_PAGEDOWN:
            return Especial::avpag;
        case SDLK_INSERT:
            return Especial::insertar;
        case SDLK_DELETE:
            return Especial::suprimir;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::int64_t reloj_us() {
    static const Uint64 inicio = SDL_GetPerformanceCounter();
    static const Uint64 frecuencia = SDL_GetPerformanceFrequency();
    const Uint64 d = SDL_GetPerformanceCounter() - inicio;
    return std::int64_t(d / frecuencia * 1'000'000 + d % frecuencia * 1'000'000 / frecuencia);
}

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

AnfitrionSdl::AnfitrionSdl(std::string& error) {
    reloj_us();  // the clock starts with the window
    // On X11 the window's pixels go straight to the server (shared memory),
    // without a 3D driver: only what changed is sent, and the blinking cursor
    // costs next to nothing.
    if (const char* v = SDL_GetCurrentVideoDriver(); v && std::strcmp(v, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    // Twice the VGA's size when the desktop has room for it.
    int escala = 2;
    SDL_Rect util{};
    if (SDL_GetDisplayUsableBounds(0, &util) == 0 &&
        (util.w < 2 * Video::ancho || util.h < 2 * alto_vga))
        escala = 1;
    ventana_ = SDL_CreateWindow("TIROMETRO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                escala * Video::ancho, escala * alto_vga, SDL_WINDOW_RESIZABLE);
    if (!ventana_) {
        error = SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(ventana_, Video::ancho / 2, alto_vga / 2);
    if (!SDL_GetWindowSurface(ventana_)) {
        error = SDL_GetError();
        SDL_DestroyWindow(ventana_);
        ventana_ = nullptr;
        return;
    }
    mostrada_.assign(std::size_t(Video::ancho) * alto_vga, 0);

    SDL_DisplayMode modo{};
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(ventana_)), &modo) == 0 &&
        modo.refresh_rate > 0)
        intervalo_us_ = 1'000'000 / modo.refresh_rate;

    SDL_StartTextInput();
    // A first, black frame at once, so the window shows up without waiting for
    // the program.
    if (SDL_Surface* s = SDL_GetWindowSurface(ventana_)) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_UpdateWindowSurface(ventana_);
    }

    audio_ = std::make_unique<AudioSdl>(&reloj_us);
}

AnfitrionSdl::~AnfitrionSdl() {
    audio_.reset();
    if (ventana_) {
        // An event that arrived during the last wait made SDL send the window a
        // wake-up message over a second X connection; destroying the window
        // before the server has taken that message makes it an error that
        // ends the process. So the window goes out of sight now and away a
        // moment later.
        SDL_HideWindow(ventana_);
        const std::int64_t hasta = reloj_us() + 20'000;
        while (reloj_us() < hasta) {
            SDL_PumpEvents();
            SDL_Delay(2);
        }
        SDL_DestroyWindow(ventana_);
    }
    SDL_FreeSurface(sombra_);
}

// ---- events -------------------------------------------------------------------

void AnfitrionSdl::terminar_si_toca(Maquina& m) {
    if (senal_recibida()) cerrar_ = true;
    if (cerrar_) m.salir(0);
}

void AnfitrionSdl::bombear(Maquina& m, bool siempre) {
    // Asking the display server costs a system call: the machine's sync
    // points come thousands of times a second in a busy wait, and a few
    // milliseconds are nothing to a player's input.
    const std::int64_t ahora = reloj_us();
    if (siempre || ahora - ultimo_bombeo_us_ >= bombeo_us) {
        ultimo_bombeo_us_ = ahora;
        SDL_Event e;
        while (SDL_PollEvent(&e)) atender(m, e);
    }
    terminar_si_toca(m);
}

void AnfitrionSdl::atender(Maquina& m, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            cerrar_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    cerrar_ = true;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    fuera_ = false;
                    puntero_visto_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE: {
                    // Where it crossed the edge: the global position is just
                    // outside, and the mapping clamps it onto the picture's edge.
                    int gx = 0, gy = 0, vx = 0, vy = 0;
                    SDL_GetGlobalMouseState(&gx, &gy);
                    SDL_GetWindowPosition(ventana_, &vx, &vy);
                    fuera_x_ = gx - vx;
                    fuera_y_ = gy - vy;
                    fuera_ = puntero_visto_;
                    break;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    repintar_ = true;
                    break;
                default:
                    reenviar_ = true;
                    break;  // exposed, shown, restored ...
            }
            break;
        case SDL_KEYDOWN:
            tecla_pulsada(m, e.key);
            break;
        case SDL_TEXTINPUT:
            texto_escrito(m, e.text.text);
            break;
        case SDL_MOUSEMOTION:
            puntero_visto_ = true;
            fuera_ = false;
            break;
        case SDL_MOUSEBUTTONDOWN: {
            const int i = e.button.button == SDL_BUTTON_LEFT     ? 0
                          : e.button.button == SDL_BUTTON_RIGHT  ? 1
                          : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                 : -1;
            if (i >= 0) pulsaciones_[std::size_t(i)] = {true, false, reloj_us()};
            puntero_visto_ = true;
            break;
        }
        default:
            break;
    }
}

void AnfitrionSdl::tecla_pulsada(Maquina& m, const SDL_KeyboardEvent& k) {
    const SDL_Keycode codigo = k.keysym.sym;
    // The window's own keys.
    if (codigo == SDLK_F12) {
        // Taken at the program's next sync point, where its frame is whole
        // (a key may come in the middle of its drawing).
        if (!k.repeat) captura_pendiente_ = true;
        return;
    }
    if ((codigo == SDLK_RETURN || codigo == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)) {
        if (!k.repeat) pantalla_completa();
        return;
    }
    if (auto e = especial_de(codigo)) m.teclado.poner(tecla_especial(*e));
}

void AnfitrionSdl::texto_escrito(Maquina& m, const char* utf8) {
    auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (char32_t c = siguiente_caracter(p))
        if (auto t = tecla_de_caracter(c)) m.teclado.poner(*t);
}

void AnfitrionSdl::tomar_captura(const Maquina& m) {
    if (!captura_pendiente_) return;
    captura_pendiente_ = false;
    captura(m);
}

void AnfitrionSdl::captura(const Maquina& m) {
    for (int n = 0; n < 10000; ++n) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "quimpo-%04d.png", n);
        const auto archivo = m.opciones.carpeta / nombre;
        std::error_code ec;
        if (std::filesystem::exists(archivo, ec)) continue;
        if (!guardar_png(archivo, imagen_de(m.video)))
            std::fprintf(stderr, "quimpo: cannot write %s: %s\n", archivo.string().c_str(),
                         SDL_GetError());
        return;
    }
}

void AnfitrionSdl::pantalla_completa() {
    const bool completa = SDL_GetWindowFlags(ventana_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(ventana_, completa ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repintar_ = true;
}

// ---- the pointer --------------------------------------------------------------

void AnfitrionSdl::posicion_en_ventana(int& x, int& y) const {
    if (fuera_) {
        x = fuera_x_;
        y = fuera_y_;
    } else {
        SDL_GetMouseState(&x, &y);
    }
}

void AnfitrionSdl::posicion_en_modo(int alto, int& x, int& y) const {
    if (!puntero_visto_) {  // never over the window yet: the screen's centre
        x = Video::ancho / 2;
        y = alto / 2;
        return;
    }
    int vx = 0, vy = 0, w = 1, h = 1;
    posicion_en_ventana(vx, vy);
    SDL_GetWindowSize(ventana_, &w, &h);
    const SDL_Rect r = rectangulo_imagen(std::max(w, 1), std::max(h, 1));
    auto mapear = [](int p, int origen, int largo, int total) {
        const std::int64_t d = std::int64_t(p - origen) * total;
        const std::int64_t v = d >= 0 ? d / largo : -((-d + largo - 1) / largo);
        return int(std::clamp<std::int64_t>(v, 0, total - 1));
    };
    x = mapear(vx, r.x, std::max(r.w, 1), Video::ancho);
    y = mapear(vy, r.y, std::max(r.h, 1), alto);
}

EstadoPuntero AnfitrionSdl::puntero(const Maquina& m) {
    EstadoPuntero p;
    posicion_en_modo(m.video.alto(), p.x, p.y);
    const Uint32 vivos = SDL_GetMouseState(nullptr, nullptr);
    const bool abajo[3] = {(vivos & SDL_BUTTON_LMASK) != 0, (vivos & SDL_BUTTON_RMASK) != 0,
                           (vivos & SDL_BUTTON_MMASK) != 0};
    const std::int64_t ahora = reloj_us();
    for (std::size_t i = 0; i < 3; ++i) {
        Pulsacion& q = pulsaciones_[i];
        if (abajo[i] || q.pendiente) p.botones |= 1u << i;
        // A press released before any read saw it stays down for one read and
        // a moment, so the game sees every click.
        if (q.pendiente) {
            if (q.leida && ahora - q.desde_us >= pulsacion_minima_us) q.pendiente = false;
            q.leida = true;
        }
    }
    return p;
}

void AnfitrionSdl::cursor_del_sistema(const Maquina& m) {
    // Hidden over the picture in the graphics mode, where the game has its own
    // cannon under the mouse.
    bool ocultar = false;
    if (m.video.grafico() && puntero_visto_ && !fuera_) {
        int x = 0, y = 0, w = 1, h = 1;
        SDL_GetMouseState(&x, &y);
        SDL_GetWindowSize(ventana_, &w, &h);
        const SDL_Rect r = rectangulo_imagen(w, h);
        ocultar = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    }
    const int quiero = ocultar ? SDL_DISABLE : SDL_ENABLE;
    if (quiero != cursor_sistema_) {
        SDL_ShowCursor(quiero);
        cursor_sistema_ = quiero;
    }
}

// ---- presenting ---------------------------------------------------------------

AnfitrionSdl::Capas AnfitrionSdl::capas_de(const Maquina& m) const {
    Capas c;
    if (!m.video.grafico() && m.consola.fila() >= 0 && m.consola.fila() < m.video.filas() &&
        m.consola.columna() >= 0 && m.consola.columna() < Video::columnas) {
        c.cursor = (reloj_us() / parpadeo_us) % 2 == 0;
        c.fila = m.consola.fila();
        c.columna = m.consola.columna();
    }
    if (m.raton.instalado() && m.raton.visibilidad() >= 0) {
        c.flecha = true;
        posicion_en_modo(m.video.alto(), c.x, c.y);
    }
    return c;
}

namespace {

std::array<std::uint32_t, 16> colores_de(const Video& v) {
    std::array<std::uint32_t, 16> c{};
    for (int i = 0; i < 16; ++i) c[std::size_t(i)] = v.rgb(std::uint8_t(i));
    return c;
}

}  // namespace

bool AnfitrionSdl::cambio_pendiente(const Maquina& m, const Capas& c) const {
    return repintar_ || reenviar_ || m.video.version() != version_mostrada_ ||
           m.video.alto() != alto_mostrado_ || !(c == capas_mostradas_) ||
           colores_de(m.video) != colores_mostrados_;
}

SDL_Surface* AnfitrionSdl::lienzo() {
    SDL_Surface* s = SDL_GetWindowSurface(ventana_);
    if (!s || s->format->BytesPerPixel == 4) return s;
    if (!sombra_ || sombra_->w != s->w || sombra_->h != s->h) {
        SDL_FreeSurface(sombra_);
        sombra_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888);
        repintar_ = true;
    }
    return sombra_;
}

void AnfitrionSdl::pintar_zona(const Maquina& m, const Capas& c, const Zona& z) {
    SDL_Surface* s = lienzo();
    std::uint32_t color[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = colores_mostrados_[std::size_t(i)];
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
    const auto pix = m.video.pixeles();
    const int bx0 = columnas_[std::size_t(z.x0)], bx1 = columnas_[std::size_t(z.x1)];
    for (int sy = z.y0; sy < z.y1; ++sy) {
        const int dy0 = filas_[std::size_t(sy)], dy1 = filas_[std::size_t(sy) + 1];
        if (dy0 == dy1) continue;
        std::uint32_t* f = fila_de(dy0);
        const std::uint8_t* origen = pix.data() + std::size_t(sy) * Video::ancho;
        for (int sx = z.x0; sx < z.x1; ++sx)
            std::fill(f + columnas_[std::size_t(sx)], f + columnas_[std::size_t(sx) + 1],
                      color[origen[sx] & 15]);
        for (int dy = dy0 + 1; dy < dy1; ++dy) std::copy(f + bx0, f + bx1, fila_de(dy) + bx0);
    }
    // The layers, where they fall inside the zone.
    if (c.cursor) {
        const int x0 = std::max(z.x0, c.columna * Video::ancho_celda);
        const int x1 = std::min(z.x1, (c.columna + 1) * Video::ancho_celda);
        const int y0 = std::max(z.y0, c.fila * Video::alto_celda + cursor_primera_linea);
        const int y1 =
            std::min(z.y1, c.fila * Video::alto_celda + cursor_primera_linea + cursor_lineas);
        if (x0 < x1 && y0 < y1) llenar(x0, y0, x1, y1, color[Consola::color_consola]);
    }
    if (c.flecha) {
        const std::uint32_t negro = SDL_MapRGB(s->format, 0, 0, 0);
        const std::uint32_t blanco = SDL_MapRGB(s->format, 255, 255, 255);
        for (int ay = 0; ay < alto_flecha; ++ay)
            for (int ax = 0; dibujo_flecha[ay][ax]; ++ax) {
                const char p = dibujo_flecha[ay][ax];
                const int x = c.x + ax, y = c.y + ay;
                if (p == ' ' || x < z.x0 || x >= z.x1 || y < z.y0 || y >= z.y1) continue;
                llenar(x, y, x + 1, y + 1, p == 'B' ? negro : blanco);
            }
    }
}

void AnfitrionSdl::pintar(const Maquina& m, const Capas& c) {
    SDL_Surface* s = lienzo();
    if (!s || s->format->BytesPerPixel != 4) return;
    const int alto = m.video.alto();
    const auto pix = m.video.pixeles();
    const auto colores = colores_de(m.video);
    if (alto != alto_mostrado_ || colores != colores_mostrados_) repintar_ = true;
    std::vector<Zona> zonas;
    if (repintar_) {
        imagen_ = rectangulo_imagen(s->w, s->h);
        columnas_.resize(Video::ancho + 1);
        filas_.resize(std::size_t(alto) + 1);
        for (int i = 0; i <= Video::ancho; ++i)
            columnas_[std::size_t(i)] = imagen_.x + int(std::int64_t(i) * imagen_.w / Video::ancho);
        for (int i = 0; i <= alto; ++i)
            filas_[std::size_t(i)] = imagen_.y + int(std::int64_t(i) * imagen_.h / alto);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        zonas.push_back({0, 0, Video::ancho, alto});
    } else {
        // The rows that changed since the last present, in bands, each with the
        // columns that changed in it.
        if (m.video.version() != version_mostrada_) {
            for (int y = 0; y < alto; ++y) {
                const std::uint8_t* nueva = pix.data() + std::size_t(y) * Video::ancho;
                const std::uint8_t* vieja = mostrada_.data() + std::size_t(y) * Video::ancho;
                if (std::equal(nueva, nueva + Video::ancho, vieja)) continue;
                int x0 = 0, x1 = Video::ancho;
                while (nueva[x0] == vieja[x0]) ++x0;
                while (nueva[x1 - 1] == vieja[x1 - 1]) --x1;
                if (!zonas.empty() && zonas.back().y1 == y) {
                    Zona& b = zonas.back();
                    b.y1 = y + 1;
                    b.x0 = std::min(b.x0, x0);
                    b.x1 = std::max(b.x1, x1);
                } else {
                    zonas.push_back({x0, y, x1, y + 1});
                }
            }
        }
        // The layers where they were and where they are.
        auto capas = [&](const Capas& k) {
            if (k.cursor) {
                const int y = k.fila * Video::alto_celda + cursor_primera_linea;
                zonas.push_back({k.columna * Video::ancho_celda, y,
                                 (k.columna + 1) * Video::ancho_celda, y + cursor_lineas});
            }
            if (k.flecha)
                zonas.push_back({k.x, k.y, std::min(Video::ancho, k.x + ancho_flecha),
                                 std::min(alto, k.y + alto_flecha)});
        };
        if (!(c == capas_mostradas_)) {
            capas(capas_mostradas_);
            capas(c);
        } else if (!zonas.empty()) {
            capas(c);  // repainted screen pixels under a layer
        }
    }
    std::copy(pix.begin(), pix.end(), mostrada_.begin());
    alto_mostrado_ = alto;
    colores_mostrados_ = colores;
    version_mostrada_ = m.video.version();
    capas_mostradas_ = c;

    std::vector<SDL_Rect> rects;
    for (const Zona& z : zonas) {
        pintar_zona(m, c, z);
        const SDL_Rect r{columnas_[std::size_t(z.x0)], filas_[std::size_t(z.y0)],
                         columnas_[std::size_t(z.x1)] - columnas_[std::size_t(z.x0)],
                         filas_[std::size_t(z.y1)] - filas_[std::size_t(z.y0)]};
        if (r.w > 0 && r.h > 0) rects.push_back(r);
    }
    if (s == sombra_) {
        SDL_Surface* w = SDL_GetWindowSurface(ventana_);
        if (repintar_ || reenviar_) {
            SDL_BlitSurface(s, nullptr, w, nullptr);
        } else {
            for (SDL_Rect r : rects) {
                SDL_Rect destino = r;
                SDL_BlitSurface(s, &r, w, &destino);
            }
        }
    }
    if (repintar_ || reenviar_)
        SDL_UpdateWindowSurface(ventana_);
    else if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(ventana_, rects.data(), int(rects.size()));
    repintar_ = reenviar_ = false;
}

std::int64_t AnfitrionSdl::presentar(const Maquina& m) {
    const Capas c = capas_de(m);
    const std::int64_t ahora = reloj_us();
    std::int64_t proximo = sin_plazo;
    if (!m.video.grafico()) proximo = (ahora / parpadeo_us + 1) * parpadeo_us;
    if (!cambio_pendiente(m, c)) return proximo;
    if (ahora - ultimo_present_us_ < intervalo_us_)
        return std::min(proximo, ultimo_present_us_ + intervalo_us_);
    pintar(m, c);
    ultimo_present_us_ = ahora;
    return proximo;
}

// ---- the machine's sync points --------------------------------------------------

void AnfitrionSdl::sincronizar(Maquina& m) {
    ultima_sincronia_us_ = reloj_us();
    bombear(m);
    tomar_captura(m);
    cursor_del_sistema(m);
    presentar(m);
}

void AnfitrionSdl::dormir_hasta(Maquina& m, std::int64_t hasta_us) {
    for (;;) {
        bombear(m);
        cursor_del_sistema(m);
        // A sleep between two of the program's sync points falls in the middle
        // of its drawing (in a match, between clearing the bottom strip and
        // putting the cannon back): showing it would show a frame the program
        // never finished. Only a long stretch of drawing with no sync point,
        // like the title's slide, is shown as it goes.
        const bool a_medias = reloj_us() - ultima_sincronia_us_ < 2 * intervalo_us_;
        const std::int64_t plazo = std::min(a_medias ? sin_plazo : presentar(m), hasta_us);
        const std::int64_t ahora = reloj_us();
        if (ahora >= hasta_us) return;
        const std::int64_t falta = plazo - ahora;
        if (falta >= 2000) {
            // Whole milliseconds with the window's events, the rest below.
            SDL_Event e;
            const int ms = int(std::min<std::int64_t>(falta / 1000 - 1, 1000));
            if (SDL_WaitEventTimeout(&e, ms)) atender(m, e);
        } else if (falta > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(falta));
        }
    }
}

void AnfitrionSdl::esperar_tecla(Maquina& m) {
    for (;;) {
        bombear(m, true);
        tomar_captura(m);
        if (!m.teclado.vacio()) break;
        cursor_del_sistema(m);
        const std::int64_t plazo = presentar(m);
        const std::int64_t falta_ms =
            plazo == sin_plazo
                ? 1000
                : std::clamp<std::int64_t>((plazo - reloj_us() + 999) / 1000, 1, 1000);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(falta_ms))) atender(m, e);
    }
    // Clicks made while the game waited for a key are not its clicks.
    for (auto& q : pulsaciones_) q.pendiente = false;
}

void AnfitrionSdl::altavoz(std::int64_t t_us, double hz) {
    if (audio_) audio_->cambio(t_us, hz);
}

// ---- start-up -----------------------------------------------------------------

int arrancar(int argc, char** argv, int (*programa)()) {
    // The command line first: --help, --version and a mistake open nothing.
    const Analisis analisis = analizar_opciones(argc, argv);
    if (const auto estado = atender(analisis, stdout, stderr)) return *estado;
    const OpcionesPrograma& pedidas = analisis.opciones;
    Ajustes ajustes;
    const auto ruta = ruta_ajustes();
    if (ruta) ajustes = cargar_ajustes(*ruta, stderr);
    aplicar(pedidas, ajustes);

    // Ctrl+C and SIGTERM are handled here (they close the window like its close
    // button), not by SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto hay = [](const char* variable) {
        const char* v = SDL_getenv(variable);
        return v && *v;
    };
    if (!hay("DISPLAY") && !hay("WAYLAND_DISPLAY") && !hay("SDL_VIDEODRIVER")) {
        std::fputs("quimpo: cannot open the window: no display (DISPLAY is not set)\n", stderr);
        return 1;
    }
    // An X display and no Wayland one: X it is (no noise from other drivers
    // when that display cannot be reached).
    if (hay("DISPLAY") && !hay("WAYLAND_DISPLAY") && !hay("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quimpo: cannot open the window: no display (%s)\n", SDL_GetError());
        return 1;
    }
    // SDL falls back to a display of its own that nobody sees; only take it
    // when it was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !hay("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        std::fputs("quimpo: cannot open the window: no display could be reached\n", stderr);
        return 1;
    }
    int estado = 1;
    try {
        Senales senales;
        std::string error;
        AnfitrionSdl anfitrion(error);
        if (!anfitrion.ventana()) {
            std::fprintf(stderr, "quimpo: cannot open the window: %s\n", error.c_str());
        } else {
            Opciones opciones;
            opciones.velocidad = pedidas.velocidad.value_or(velocidad_del_entorno());
            Maquina m(anfitrion, opciones);
            estado = ejecutar(m, programa);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quimpo: %s\n", e.what());
        estado = 1;
    }
    SDL_Quit();
    return estado;
}

}  // namespace plataforma::sdl
