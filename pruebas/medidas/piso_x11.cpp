// The floor of X's own window path: a bare Xlib program that does what one
// refresh of a match's first sweep asks of the display and nothing else (a
// look at what the connection brought, the face's and the bottom strip's
// rectangles of the 2x window put on screen from memory shared with the
// server, MIT-SHM, one sleep), 60 times a second. cifras.sh measures it
// beside the game and the bare SDL program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <thread>

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d || !XShmQueryExtension(d)) return 1;
    const int ancho = 1280, alto = 960;
    const int pantalla = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, pantalla), 0, 0, ancho, alto, 0, 0, 0);
    XStoreName(d, w, "PISO_X11");
    XSelectInput(d, w, ExposureMask | KeyPressMask | StructureNotifyMask);
    Atom cerrar = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &cerrar, 1);
    XMapWindow(d, w);
    XShmSegmentInfo shm{};
    XImage* img =
        XShmCreateImage(d, DefaultVisual(d, pantalla), unsigned(DefaultDepth(d, pantalla)), ZPixmap,
                        nullptr, &shm, ancho, alto);
    if (!img || img->bits_per_pixel != 32) return 1;
    shm.shmid = shmget(IPC_PRIVATE, std::size_t(img->bytes_per_line) * alto, IPC_CREAT | 0600);
    if (shm.shmid < 0) return 1;
    shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    if (!XShmAttach(d, &shm)) return 1;
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    GC gc = XCreateGC(d, w, 0, nullptr);
    auto llenar = [&](int x0, int y0, int w0, int h0, std::uint32_t color) {
        for (int y = y0; y < y0 + h0; ++y) {
            auto* f =
                reinterpret_cast<std::uint32_t*>(img->data + std::size_t(y) * img->bytes_per_line);
            for (int x = x0; x < x0 + w0; ++x) f[x] = color;
        }
    };
    auto t = std::chrono::steady_clock::now();
    for (int i = 0;; ++i) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == cerrar) return 0;
        }
        const int r[2][4] = {{(i * 6) % 1160, 322, 116, 80}, {0, 918, 1278, 42}};
        llenar(r[0][0], r[0][1], r[0][2], r[0][3], std::uint32_t(i) * 977u);
        llenar(r[1][0], r[1][1], r[1][2], r[1][3], std::uint32_t(i) * 31u);
        for (const auto& q : r)
            XShmPutImage(d, w, gc, img, q[0], q[1], q[0], q[1], unsigned(q[2]), unsigned(q[3]),
                         False);
        XFlush(d);
        t += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(t);
    }
}
