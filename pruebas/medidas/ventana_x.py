#!/usr/bin/env python3
"""Watches the game's window straight from the X server (libX11 through
ctypes; no screenshot key, so the game is never held up) for the figures that
cifras.sh and cadencia.sh report.

Usage (DISPLAY from the environment):
  ventana_x.py arranque QUIMPO FOLDER
      starts QUIMPO in FOLDER and prints the ms from the start to the window
      being mapped and to the first frame with the sound question's text,
      then ends the game (SIGTERM)
  ventana_x.py barridos PID WINDOW
      while the first descent of a match runs (started right before), follows
      the face on the window's picture; prints for each sweep its passes per
      second, then the game's CPU and wake-ups over the first sweep and its
      memory
  ventana_x.py consumo PID SECONDS
      the CPU (percent of one core) and the wake-ups a second of PID's
      threads over the next SECONDS
  ventana_x.py puntero PID WINDOW
      while a match runs, moves the pointer (XTest) back and forth over the
      window at random moments and times each move until the cannon shows
      at its new place: the delay from a pointer move to the frame that
      shows it
  ventana_x.py cadencia PID WINDOW
      while the first sweep of a match runs (started right before), polls the
      row where the face passes as fast as it can and prints when the window
      showed a new picture of it: frames a second and their spacing
"""
import ctypes
import ctypes.util
import os
import random
import signal
import subprocess
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
x11.XFlush.argtypes = [ctypes.c_void_p]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f_create", ctypes.c_void_p), ("f_destroy", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


# An unmapped or vanished window makes XGetImage fail: not fatal here.
_MANEJADOR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
ZPIXMAP = 2
TODOS_LOS_PLANOS = 0xFFFFFFFF


class Pantalla:
    def __init__(self):
        self.d = x11.XOpenDisplay(None)
        if not self.d:
            sys.exit("no display")
        x11.XSetErrorHandler(_MANEJADOR)

    def buscar(self, nombre, ventana=None):
        """The window named `nombre`, searched from the root."""
        ventana = ventana or x11.XDefaultRootWindow(self.d)
        raiz, padre = ctypes.c_ulong(), ctypes.c_ulong()
        hijos, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(self.d, ventana, ctypes.byref(raiz), ctypes.byref(padre),
                              ctypes.byref(hijos), ctypes.byref(n)):
            return None
        lista = [hijos[i] for i in range(n.value)]
        if hijos:
            x11.XFree(hijos)
        for h in lista:
            t = ctypes.c_char_p()
            if x11.XFetchName(self.d, h, ctypes.byref(t)) and t.value is not None:
                igual = t.value == nombre
                x11.XFree(t)
                if igual:
                    return h
            r = self.buscar(nombre, h)
            if r:
                return r
        return None

    def linea(self, ventana, x, y, ancho):
        """One row of window pixels as bytes B, G, R, X each; None if it cannot be read."""
        p = x11.XGetImage(self.d, ventana, x, y, ancho, 1, TODOS_LOS_PLANOS, ZPIXMAP)
        if not p:
            return None
        im = XImage.from_address(p)
        datos = ctypes.string_at(im.data, ancho * 4) if im.bits_per_pixel == 32 else None
        im.f_destroy(p)
        return datos


def arranque(quimpo, carpeta):
    pan = Pantalla()
    t0 = time.monotonic()
    juego = subprocess.Popen([quimpo], cwd=carpeta, stderr=subprocess.DEVNULL)
    ventana = None
    t_ventana = t_pregunta = None
    while time.monotonic() - t0 < 10:
        if ventana is None:
            ventana = pan.buscar(b"TIROMETRO")
            if ventana is None:
                time.sleep(0.0005)
                continue
        # Text row 5 of the question (screen rows 64 to 79 of the 400 of the
        # text mode): window rows 154 to 191 of 960.
        for y in (160, 168, 176, 184):
            fila = pan.linea(ventana, 0, y, 1280)
            if fila is None:
                break
            if t_ventana is None:
                t_ventana = time.monotonic()
            if any(fila[i] or fila[i + 1] or fila[i + 2]
                                         for i in range(0, len(fila), 4)):
                t_pregunta = time.monotonic()
                break
        if t_pregunta:
            break
        time.sleep(0.0005)
    juego.send_signal(signal.SIGTERM)
    juego.wait(5)
    if t_pregunta is None:
        sys.exit("the question never showed")
    print(f"{(t_ventana - t0) * 1000:.1f} {(t_pregunta - t0) * 1000:.1f}")


def consumo_de(pid):
    """(time on a CPU in ns, wake-ups) of all the process's threads. A wake-up
    is a context switch of one of them, voluntary (it slept) or not."""
    cpu = cambios = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/schedstat") as f:
                cpu += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{t}/status") as f:
                for l in f:
                    if l.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        cambios += int(l.split()[1])
        except OSError:
            pass
    return cpu, cambios


def consumo(pid, segundos):
    t0 = time.monotonic()
    c0, w0 = consumo_de(pid)
    time.sleep(segundos)
    t1 = time.monotonic()
    c1, w1 = consumo_de(pid)
    print(f"cpu {(c1 - c0) / 1e9 / (t1 - t0) * 100:.3f} % wakeups {(w1 - w0) / (t1 - t0):.1f} /s"
          f" over {t1 - t0:.2f} s")


def memoria(pid):
    campos = {}
    with open(f"/proc/{pid}/status") as f:
        for l in f:
            k, _, v = l.partition(":")
            campos[k] = v.strip()
    return campos.get("VmRSS", "?"), campos.get("VmHWM", "?")


def barridos(pid, ventana):
    pan = Pantalla()
    ventana = int(ventana, 0)
    # First descent: rows 161, 201, ..., 401 (the one at 441 is never drawn),
    # steps 3, 3, 5, 5, 7, 7, 9; the middle of the head is 20 rows down.
    filas = [161 + 40 * k for k in range(7)]
    pasos = [3, 3, 5, 5, 7, 7, 9]
    muestras = {k: [] for k in range(7)}
    t0 = time.monotonic()
    cpu = {}
    actual = -1
    while time.monotonic() - t0 < 15:
        for k, y in enumerate(filas):
            fila = pan.linea(ventana, 0, 2 * (y + 20), 1280)
            if fila is None:
                continue
            i = fila.find(b"\x55\xff\xff")
            while i >= 0 and i % 4:
                i = fila.find(b"\x55\xff\xff", i + 1)
            if i < 0:
                continue
            x = i // 4 // 2 - 15
            t = time.monotonic()
            if k != actual:
                cpu[k] = (t,) + consumo_de(pid)
                actual = k
            muestras[k].append((t, x))
            break
        if 6 in cpu and time.monotonic() - cpu[6][0] > 0.5:
            break
        time.sleep(0.003)
    rss, pico = memoria(pid)
    ritmos = []
    for k in range(7):
        m = [(t, x) for t, x in muestras[k] if 10 <= x <= 570]
        if len(m) < 5:
            continue
        n = len(m)
        st = sum(t for t, _ in m); sx = sum(x for _, x in m)
        stt = sum(t * t for t, _ in m); stx = sum(t * x for t, x in m)
        pendiente = (n * stx - st * sx) / (n * stt - st * st)
        ritmo = abs(pendiente) / pasos[k]
        ritmos.append(ritmo)
        print(f"sweep {k + 1} (row {filas[k]}, step {pasos[k]}): {ritmo:.2f} passes/s from {n} looks")
    if 0 in cpu and 1 in cpu:
        (ta, ca, wa), (tb, cb, wb) = cpu[0], cpu[1]
        print(f"cpu first sweep: {(cb - ca) / 1e9 / (tb - ta) * 100:.3f} %"
              f" wakeups {(wb - wa) / (tb - ta):.1f} /s over {tb - ta:.2f} s")
    print(f"memory: VmRSS {rss}, VmHWM {pico}")
    if ritmos:
        media = sum(ritmos) / len(ritmos)
        print(f"passes/s: mean {media:.2f}, spread {max(ritmos) - min(ritmos):.2f}"
              f" ({min(ritmos):.2f} to {max(ritmos):.2f})")


def puntero(pid, ventana):
    """From a pointer move to the frame that shows the cannon at its new
    place: the pointer jumps between two places of the window (XTest, as a
    mouse would move it); after each jump the row through the cannon (row 468
    of the screen, 936 of the window) is read until it changes. Twenty jumps,
    each after a pause drawn at random between 0.2 and 0.3 s: a pause of a
    whole number of refreshes would put every jump at one moment of the
    frame (the same delay twenty times), a random one puts them anywhere in
    it. Prints the median, worst and best, and a line with every delay."""
    xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_ulong]
    pan = Pantalla()
    ventana = int(ventana, 0)
    ox, oy, hijo = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x11.XTranslateCoordinates(pan.d, ventana, x11.XDefaultRootWindow(pan.d), 0, 0,
                              ctypes.byref(ox), ctypes.byref(oy), ctypes.byref(hijo))
    y = 2 * 468
    demoras = []
    for k in range(20):
        time.sleep(random.uniform(0.2, 0.3))
        antes = pan.linea(ventana, 0, y, 1280)
        x = 400 if k % 2 else 800
        t0 = time.monotonic()
        xtst.XTestFakeMotionEvent(pan.d, -1, ox.value + x, oy.value + 700, 0)
        x11.XFlush(pan.d)
        while time.monotonic() - t0 < 0.5:
            fila = pan.linea(ventana, 0, y, 1280)
            if fila is not None and fila != antes:
                demoras.append((time.monotonic() - t0) * 1000)
                break
    if len(demoras) < 10:
        sys.exit(f"the cannon followed only {len(demoras)} of 20 moves")
    demoras.sort()
    n = len(demoras)
    print(f"pointer to screen: median {demoras[n // 2]:.1f} ms, worst {demoras[-1]:.1f} ms,"
          f" best {demoras[0]:.1f} ms over {n} moves")
    print("delays (ms): " + " ".join(f"{d:.1f}" for d in demoras))


def cadencia(pid, ventana):
    """The window's repaints of the first sweep: the row through the middle of
    the face's head (row 181 of the screen, 362 of a window of twice its
    size) read again and again; a read that differs from the one before is a
    new frame, stamped halfway between the two reads."""
    pan = Pantalla()
    ventana = int(ventana, 0)
    y = 2 * (161 + 20)
    t0 = time.monotonic()
    antes, t_antes = None, None
    cuadros = []
    while time.monotonic() - t0 < 8:
        fila = pan.linea(ventana, 0, y, 1280)
        t = time.monotonic()
        if fila is None:
            continue
        visible = fila.find(b"\x55\xff\xff") >= 0
        if visible and antes is not None and fila != antes:
            cuadros.append((t + t_antes) / 2)
        elif not visible and cuadros:
            break  # the face has left the row: the sweep is over
        if visible:
            antes = fila
        t_antes = t
    # The first and last frames of the sweep are where it starts and ends.
    cuadros = cuadros[2:-2]
    if len(cuadros) < 20:
        sys.exit(f"too few frames seen: {len(cuadros)}")
    d = [(b - a) * 1000 for a, b in zip(cuadros, cuadros[1:])]
    d.sort()
    n = len(d)
    media = sum(d) / n
    sd = (sum((x - media) ** 2 for x in d) / n) ** 0.5
    p = lambda q: d[min(n - 1, int(q * n))]
    print(f"frames {n / (cuadros[-1] - cuadros[0]):.1f} /s spacing mean {media:.2f} ms"
          f" sd {sd:.2f} ms p5 {p(0.05):.2f} p95 {p(0.95):.2f} min {d[0]:.2f} max {d[-1]:.2f} ms"
          f" over {n} intervals")


if __name__ == "__main__":
    if sys.argv[1] == "arranque":
        arranque(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "barridos":
        barridos(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "consumo":
        consumo(sys.argv[2], float(sys.argv[3]))
    elif sys.argv[1] == "puntero":
        puntero(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "cadencia":
        cadencia(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command")
