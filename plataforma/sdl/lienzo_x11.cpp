#include "plataforma/sdl/lienzo_x11.hpp"

#if QUIMPO_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#endif

namespace plataforma::sdl {

#if QUIMPO_X11

struct LienzoX11::Datos {
    SDL_Window* ventana = nullptr;
    Display* pantalla = nullptr;
    Window xventana = 0;
    Visual* visual = nullptr;
    int profundidad = 0;
    GC gc = nullptr;
    XImage* imagen = nullptr;
    XShmSegmentInfo segmento{};
    bool unido = false;  // the server has the segment
    SDL_Surface* superficie = nullptr;
};

namespace {

// Whether the server refused the last request (the attach of a segment that
// it cannot reach: a server on another machine, or in another IPC namespace).
bool rechazo = false;
int al_rechazo(Display*, XErrorEvent*) {
    rechazo = true;
    return 0;
}

// The server shares memory only with programs on its own machine: a display
// named by host (not ":N" or "unix:N") is reached over the network.
bool pantalla_local(const char* nombre) {
    if (!nombre) return false;
    return nombre[0] == ':' || std::strncmp(nombre, "unix:", 5) == 0;
}

}  // namespace

std::unique_ptr<LienzoX11> LienzoX11::abrir(SDL_Window* ventana, const ConexionX11& x) {
    Display* p = x.pantalla();
    if (!pantalla_local(DisplayString(p)) || !XShmQueryExtension(p)) return nullptr;
    XWindowAttributes a;
    if (!XGetWindowAttributes(p, x.ventana(), &a)) return nullptr;
    auto d = std::make_unique<Datos>();
    d->ventana = ventana;
    d->pantalla = p;
    d->xventana = x.ventana();
    d->visual = a.visual;
    d->profundidad = a.depth;
    d->gc = XCreateGC(p, d->xventana, 0, nullptr);
    std::unique_ptr<LienzoX11> l(new LienzoX11(std::move(d)));
    int w = 0, h = 0;
    SDL_GetWindowSize(ventana, &w, &h);
    if (!l->crear(w, h)) return nullptr;
    return l;
}

LienzoX11::LienzoX11(std::unique_ptr<Datos> d) : d_(std::move(d)) {}

LienzoX11::~LienzoX11() {
    soltar();
    if (d_->gc) XFreeGC(d_->pantalla, d_->gc);
}

bool LienzoX11::crear(int w, int h) {
    Datos& d = *d_;
    w = std::max(w, 1);
    h = std::max(h, 1);
    d.imagen = XShmCreateImage(d.pantalla, d.visual, unsigned(d.profundidad), ZPixmap, nullptr,
                               &d.segmento, unsigned(w), unsigned(h));
    if (!d.imagen) return false;
    const Uint32 formato = d.imagen->bits_per_pixel == 32
                               ? SDL_MasksToPixelFormatEnum(32, Uint32(d.visual->red_mask),
                                                            Uint32(d.visual->green_mask),
                                                            Uint32(d.visual->blue_mask), 0)
                               : Uint32(SDL_PIXELFORMAT_UNKNOWN);
    if (formato == SDL_PIXELFORMAT_UNKNOWN) {
        soltar();
        return false;
    }
    const std::size_t bytes = std::size_t(d.imagen->bytes_per_line) * std::size_t(h);
    d.segmento.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (d.segmento.shmid < 0) {
        soltar();
        return false;
    }
    void* memoria = shmat(d.segmento.shmid, nullptr, 0);
    if (memoria == reinterpret_cast<void*>(-1)) {
        shmctl(d.segmento.shmid, IPC_RMID, nullptr);
        d.segmento.shmid = -1;
        soltar();
        return false;
    }
    d.segmento.shmaddr = d.imagen->data = static_cast<char*>(memoria);
    d.segmento.readOnly = True;
    // The attach is the one request whose answer is waited for: a server
    // that cannot reach the segment says so here, not at every frame.
    XSync(d.pantalla, False);
    rechazo = false;
    auto anterior = XSetErrorHandler(al_rechazo);
    const bool unido = XShmAttach(d.pantalla, &d.segmento);
    XSync(d.pantalla, False);
    XSetErrorHandler(anterior);
    // Marked for removal now: it goes when both sides have let go of it,
    // however the program ends.
    shmctl(d.segmento.shmid, IPC_RMID, nullptr);
    d.unido = unido && !rechazo;
    if (!d.unido) {
        soltar();
        return false;
    }
    d.superficie = SDL_CreateRGBSurfaceWithFormatFrom(d.imagen->data, w, h, 32,
                                                      d.imagen->bytes_per_line, formato);
    if (!d.superficie) {
        soltar();
        return false;
    }
    return true;
}

void LienzoX11::soltar() {
    Datos& d = *d_;
    SDL_FreeSurface(d.superficie);
    d.superficie = nullptr;
    if (d.unido) {
        XShmDetach(d.pantalla, &d.segmento);
        XSync(d.pantalla, False);  // the server lets go before the memory goes
        d.unido = false;
    }
    if (d.segmento.shmaddr) shmdt(d.segmento.shmaddr);
    d.segmento = {};
    if (d.imagen) {
        d.imagen->data = nullptr;  // the segment's, not Xlib's to free
        XDestroyImage(d.imagen);
        d.imagen = nullptr;
    }
}

SDL_Surface* LienzoX11::superficie(bool& nuevo) {
    int w = 0, h = 0;
    SDL_GetWindowSize(d_->ventana, &w, &h);
    nuevo = false;
    if (d_->superficie && d_->superficie->w == w && d_->superficie->h == h) return d_->superficie;
    soltar();
    nuevo = true;
    if (!crear(w, h)) return nullptr;
    return d_->superficie;
}

void LienzoX11::enviar(const SDL_Rect* rects, int n) {
    Datos& d = *d_;
    if (!d.superficie) return;
    for (int i = 0; i < n; ++i) {
        const SDL_Rect& r = rects[i];
        XShmPutImage(d.pantalla, d.xventana, d.gc, d.imagen, r.x, r.y, r.x, r.y, unsigned(r.w),
                     unsigned(r.h), False);
    }
    XFlush(d.pantalla);
}

void LienzoX11::enviar_todo() {
    if (!d_->superficie) return;
    const SDL_Rect r{0, 0, d_->superficie->w, d_->superficie->h};
    enviar(&r, 1);
}

#else  // no X: SDL's own surface

struct LienzoX11::Datos {};
std::unique_ptr<LienzoX11> LienzoX11::abrir(SDL_Window*, const ConexionX11&) {
    return nullptr;
}
LienzoX11::LienzoX11(std::unique_ptr<Datos> d) : d_(std::move(d)) {}
LienzoX11::~LienzoX11() = default;
bool LienzoX11::crear(int, int) {
    return false;
}
void LienzoX11::soltar() {}
SDL_Surface* LienzoX11::superficie(bool& nuevo) {
    nuevo = false;
    return nullptr;
}
void LienzoX11::enviar(const SDL_Rect*, int) {}
void LienzoX11::enviar_todo() {}

#endif

}  // namespace plataforma::sdl
