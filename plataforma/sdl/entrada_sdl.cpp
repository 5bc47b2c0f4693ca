/*
 * Turns window events into entries in the machine's queue, and returns an Orden for what the
 * window itself must do. Pointer positions in window coordinates are stored first, then mapped to
 * the pixels of the mode shown, and queued only when the mapped pixel differs from the last one
 * sent. That stored state also lets the position be worked out again without a new event, after a
 * resize or a pause. Buttons sent as down are remembered too, so that changes made during a pause
 * can be made up for.
 */
#include "plataforma/sdl/entrada_sdl.hpp"

#include <algorithm>

#include "plataforma/sdl/ventana_sdl.hpp"

namespace plataforma::sdl {

namespace {

// One code point from UTF-8 text; moves `p` past it. 0 at the end; invalid
// bytes give U+FFFD.
char32_t siguiente_caracter(const unsigned char*& p) {
    // The lead byte tells how many continuation bytes follow, and the shifted mask keeps its
    // payload bits. For C3 B1, resto is 1 and C3 & 1F gives 3; then 3 << 6 | 31 gives F1, the
    // letter ñ.
    const unsigned char b = *p;
    if (b == 0) return 0;
    ++p;
    if (b < 0x80) return b;
    int resto = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    // A stray continuation byte (80 to BF). It is already behind `p`, so the caller's loop still
    // advances.
    if (resto < 0) return 0xFFFD;
    char32_t c = b & (0x3F >> resto);
    for (; resto > 0; --resto) {
        // The byte that breaks the sequence is not consumed: the next call starts on it, and a
        // terminating zero is never stepped over.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

std::optional<Especial> especial_de(SDL_Keycode k) {
    // clang-format off
    switch (k) {
        case SDLK_RETURN: case SDLK_KP_ENTER: return Especial::intro;
        case SDLK_ESCAPE: return Especial::escape;
        case SDLK_BACKSPACE: return Especial::retroceso;
        case SDLK_TAB: return Especial::tabulador;
        case SDLK_F1: return Especial::f1;
        case SDLK_F2: return Especial::f2;
        case SDLK_F3: return Especial::f3;
        case SDLK_F4: return Especial::f4;
        case SDLK_F5: return Especial::f5;
        case SDLK_F6: return Especial::f6;
        case SDLK_F11: return Especial::f11;
        case SDLK_UP: return Especial::arriba;
        case SDLK_DOWN: return Especial::abajo;
        case SDLK_LEFT: return Especial::izquierda;
        case SDLK_RIGHT: return Especial::derecha;
        case SDLK_HOME: return Especial::inicio;
        case SDLK_END: return Especial::fin;
        case SDLK_PAGEUP: return Especial::repag;
        case SDLK_PAGEDOWN: return Especial::avpag;
        case SDLK_INSERT: return Especial::insertar;
        case SDLK_DELETE: return Especial::suprimir;
        default: return std::nullopt;
    }
    // clang-format on
}

// The result is also the button's bit in abajo_ and its index in tras_pausa, so the three must
// keep the same order. Other buttons give -1 and are dropped.
int boton_de(Uint8 b) {
    return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
}

}  // namespace

Orden Entrada::traducir(const SDL_Event& e, ColaEventos& cola, std::int64_t t) {
    switch (e.type) {
        case SDL_QUIT:
            return Orden::cerrar;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return Orden::cerrar;
                case SDL_WINDOWEVENT_ENTER: {
                    int vx = 0, vy = 0;
                    // The enter event carries no position, so SDL is asked for it.
                    SDL_GetMouseState(&vx, &vy);
                    mover(vx, vy, cola, t);
                    return Orden::nada;
                }
                case SDL_WINDOWEVENT_LEAVE: {
                    // Where it went: outside the window, and the mapping
                    // clamps it onto the picture's nearest edge. The display
                    // server is asked (SDL's global position is the one it
                    // last read, which may be an old one); else it is the
                    // last place seen, which SDL puts on the window's edge.
                    fuera_x_ = vx_;
                    fuera_y_ = vy_;
                    if (const auto& x11 = ventana_.conexion()) {
                        int x = 0, y = 0;
                        // Copied only on success, so a failed query keeps the last place seen.
                        if (x11->puntero(x, y)) fuera_x_ = x, fuera_y_ = y;
                    }
                    // Leaving counts only if the pointer was ever seen inside; otherwise en_modo
                    // goes on giving the centre.
                    fuera_ = visto_;
                    recolocar(cola, t);
                    return Orden::nada;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The picture's rectangle may have changed, so the same window point can now
                    // fall on another pixel.
                    recolocar(cola, t);
                    return Orden::repintar;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    return Orden::foco_perdido;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    return Orden::foco_ganado;
                default:
                    return Orden::reenviar;  // exposed, shown, restored ...
            }
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = e.key.keysym;
            // The window's own keys.
            if (k.sym == SDLK_F12) return e.key.repeat ? Orden::nada : Orden::captura;
            // Tested before especial_de, so that this Enter does not reach the machine as a key.
            // Repeats are swallowed, or holding the keys would switch back and forth.
            if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT))
                return e.key.repeat ? Orden::nada : Orden::pantalla_completa;
            // F7 and F8 are left out on purpose of this test: holding them keeps changing the
            // volume.
            if (e.key.repeat && (k.sym == SDLK_PAUSE || k.sym == SDLK_F10 || k.sym == SDLK_F9))
                return Orden::nada;
            switch (k.sym) {
                case SDLK_PAUSE:
                case SDLK_F10:
                    return Orden::pausa;
                case SDLK_F7:
                    return Orden::bajar_volumen;
                case SDLK_F8:
                    return Orden::subir_volumen;
                case SDLK_F9:
                    return Orden::silenciar;
                default:
                    break;
            }
            // Ctrl and a letter are the codes 1 to 26, as on DOS (Ctrl+C
            // too: the game reads it as a key). The text of such a key is
            // not sent by the window.
            if ((k.mod & KMOD_CTRL) && !(k.mod & (KMOD_ALT | KMOD_GUI)) && k.sym >= SDLK_a &&
                k.sym <= SDLK_z) {
                // Ctrl+C, for example, gives 99 - 97 + 1 = 3.
                cola.poner(Evento::de_caracter(char32_t(k.sym - SDLK_a + 1), t));
                return Orden::nada;
            }
            // Keys without an entry queue nothing here; printable ones arrive as SDL_TEXTINPUT.
            if (auto especial = especial_de(k.sym)) cola.poner(Evento::de_especial(*especial, t));
            return Orden::nada;
        }
        case SDL_TEXTINPUT: {
            // Read as unsigned: with a signed char, bytes from 80 up would be negative and pass
            // for ASCII.
            auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
            while (char32_t c = siguiente_caracter(p))
                if (tecla_de_caracter(c)) cola.poner(Evento::de_caracter(c, t));
            return Orden::nada;
        }
        case SDL_MOUSEMOTION:
            // Relative motion goes up unscaled and leaves the stored position alone.
            if (relativo_)
                cola.poner(Evento::desplazado(e.motion.xrel, e.motion.yrel, t));
            else
                mover(e.motion.x, e.motion.y, cola, t);
            return Orden::nada;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The move is queued before the button, so the press happens where the event says it
            // did.
            if (!relativo_) mover(e.button.x, e.button.y, cola, t);
            const int b = boton_de(e.button.button);
            if (b >= 0) {
                const bool abajo = e.type == SDL_MOUSEBUTTONDOWN;
                cola.poner(Evento::pulsado(b, abajo, t));
                abajo_ = abajo ? abajo_ | 1u << b : abajo_ & ~(1u << b);
            }
            return Orden::nada;
        }
        default:
            return Orden::nada;
    }
}

// The flags and the position are set before recolocar, which reads them through en_modo.
void Entrada::mover(int vx, int vy, ColaEventos& cola, std::int64_t t) {
    visto_ = true;
    fuera_ = false;
    vx_ = vx;
    vy_ = vy;
    recolocar(cola, t);
}

void Entrada::recolocar(ColaEventos& cola, std::int64_t t) {
    int x = 0, y = 0;
    en_modo(x, y);
    // Compared in the mode's pixels: on an enlarged picture, several window positions fall on one
    // pixel and send one move. enviado_ lets the first position through even if it is 0, 0.
    if (enviado_ && x == x_ && y == y_) return;
    enviado_ = true;
    x_ = x;
    y_ = y;
    cola.poner(Evento::movido(x, y, t));
}

void Entrada::en_ventana(int& x, int& y) const {
    x = fuera_ ? fuera_x_ : vx_;
    y = fuera_ ? fuera_y_ : vy_;
}

void Entrada::en_modo(int& x, int& y) const {
    const int alto = ventana_.cuadro().alto;
    // Never over the window yet, or a relative mouse (whose place is the
    // driver's own): the screen's centre.
    if (!visto_ || raton_relativo_) {
        x = Video::ancho / 2;
        y = alto / 2;
        return;
    }
    int vx = 0, vy = 0;
    en_ventana(vx, vy);
    const SDL_Rect r = ventana_.imagen();
    auto mapear = [](int p, int origen, int largo, int total) {
        // 64 bits keep the product from overflowing. The division rounds down for negatives too,
        // and the clamp then holds the result inside the screen. With origen 100, largo 640 and
        // total 320, p = 250 gives 75, p = 99 gives -1 and so 0, and p = 740 gives 320 and so 319.
        const std::int64_t d = std::int64_t(p - origen) * total;
        const std::int64_t v = d >= 0 ? d / largo : -((-d + largo - 1) / largo);
        return int(std::clamp<std::int64_t>(v, 0, total - 1));
    };
    // A picture of zero width or height would otherwise divide by zero.
    x = mapear(vx, r.x, std::max(r.w, 1), Video::ancho);
    y = mapear(vy, r.y, std::max(r.h, 1), alto);
}

void Entrada::tras_pausa(ColaEventos& cola, std::int64_t t) {
    int vx = 0, vy = 0;
    const Uint32 botones = SDL_GetMouseState(&vx, &vy);
    // The coordinates are taken only if the pointer is over this window; otherwise the stored
    // place stands.
    if (SDL_GetMouseFocus() == ventana_.sdl()) {
        visto_ = true;
        fuera_ = false;
        vx_ = vx;
        vy_ = vy;
    }
    recolocar(cola, t);
    const bool ahora[3] = {(botones & SDL_BUTTON_LMASK) != 0, (botones & SDL_BUTTON_RMASK) != 0,
                           (botones & SDL_BUTTON_MMASK) != 0};
    for (int b = 0; b < 3; ++b) {
        // Only differences are sent. If left went up as down (abajo_ = 1) and was let go during
        // the pause, a release is queued and the bit flips to 0, so the machine is not left with a
        // button stuck down.
        const bool antes = (abajo_ >> b) & 1u;
        if (antes == ahora[b]) continue;
        cola.poner(Evento::pulsado(b, ahora[b], t));
        abajo_ ^= 1u << b;
    }
}

bool Entrada::sobre_la_imagen() const {
    if (!visto_ || fuera_) return false;
    const SDL_Rect r = ventana_.imagen();
    // Tested on the raw window position, since the mapped one is clamped and would look inside
    // even on the borders around the picture. The right and bottom edges are exclusive.
    return vx_ >= r.x && vx_ < r.x + r.w && vy_ >= r.y && vy_ < r.y + r.h;
}

}  // namespace plataforma::sdl
