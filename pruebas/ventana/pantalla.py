#!/usr/bin/env python3
"""Reads the game's F12 screenshots (the emulated screen, pixel for pixel) and
plays from them.

Usage:
  pantalla.py texto FOTO FILA COLUMNA LARGO   text of a row (cells of 8 x 16, from 1)
  pantalla.py cara FOTO                       "x y" of the target image, or nothing
  pantalla.py canon FOTO                      the cannon's left x, or nothing
  pantalla.py canon_en_ventana VENTANA        the same, from what the window shows
  pantalla.py apuntar VENTANA CARPETA ANCHO ALTO PUNTOS [rapido]
      aims at the face seen on the window's picture (read from the X server)
      and fires until the F12 screenshot's score line shows
      PUNTOS; prints what it did, then the number of shots. ANCHO x ALTO is the window's size.
      With "rapido" each shot is a press and a release back to back.

The text reader needs the VGA font table that the build generates: its path in
the environment variable QUIMPO_TABLA_VGA.
"""
import os
import re
import struct
import subprocess
import sys
import time

AMARILLO = (0xFF, 0xFF, 0x55)
AZUL_CLARO = (0x55, 0x55, 0xFF)
RITMO = 120.0  # passes a second at the default speed


class Foto:
    def __init__(self, ruta):
        with open(ruta, "rb") as f:
            cabecera = f.read(24)
        self.ancho, self.alto = struct.unpack(">II", cabecera[16:24])
        self.datos = subprocess.run(["convert", ruta, "-depth", "8", "rgb:-"], check=True,
                                    stdout=subprocess.PIPE).stdout

    def en(self, x, y):
        i = 3 * (y * self.ancho + x)
        return tuple(self.datos[i:i + 3])


_glifos = None


def glifos():
    global _glifos
    if _glifos is None:
        _glifos = {}
        with open(os.environ["QUIMPO_TABLA_VGA"]) as f:
            for linea in f:
                m = re.match(r"\s*\{([^}]*)\},\s*//\s*0x([0-9A-Fa-f]{2})", linea)
                if m:
                    filas = tuple(int(b, 16) for b in m.group(1).split(","))
                    _glifos.setdefault(filas, int(m.group(2), 16))
        # a blank cell reads as a space, not as the empty glyph 0
        _glifos[tuple([0] * 16)] = 0x20
    return _glifos


def texto(foto, fila, columna, largo):
    s = []
    for col in range(columna, columna + largo):
        x0, y0 = (col - 1) * 8, (fila - 1) * 16
        g = []
        for r in range(16):
            b = 0
            for c in range(8):
                if foto.en(x0 + c, y0 + r) != (0, 0, 0):
                    b |= 0x80 >> c
            g.append(b)
        s.append(chr(glifos().get(tuple(g), ord("?"))))
    return "".join(s)


def cara(foto):
    """The target image's top left: the yellow head starts 15 columns and 3 rows
    into it."""
    if foto.alto != 480:
        return None
    x0 = y0 = 9999
    x1 = -1
    for y in range(121, 459, 2):
        fila = foto.datos[3 * y * 640:3 * (y + 1) * 640]
        for x in range(0, 640):
            if fila[3 * x:3 * x + 3] == bytes(AMARILLO):
                x0, y0, x1 = min(x0, x), min(y0, y), max(x1, x)
    if x1 < 0 or x1 - x0 < 25:
        return None
    # the scan took every other row: the top row of the head may be one above
    if y0 > 121 and any(foto.en(x, y0 - 1) == AMARILLO for x in range(x0, x1 + 1)):
        y0 -= 1
    return x0 - 15, y0 - 3


def canon(foto):
    """The cannon's left x: its light blue body starts 2 columns into it."""
    if foto.alto != 480:
        return None
    for x in range(640):
        if foto.en(x, 470) == AZUL_CLARO:
            return x - 2
    return None


def imagen_de_ventana(ventana):
    """What the window shows: (width, height, RGB bytes)."""
    ppm = subprocess.run(["import", "-window", str(ventana), "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    campos, pos = [], 0
    while len(campos) < 4:  # P6, width, height, maximum
        while ppm[pos:pos + 1].isspace():
            pos += 1
        fin = pos
        while not ppm[fin:fin + 1].isspace():
            fin += 1
        campos.append(ppm[pos:fin])
        pos = fin
    return int(campos[1]), int(campos[2]), ppm[pos + 1:]


def canon_en_ventana(ventana):
    """The cannon's left x on the screen, read from the window's picture: the
    screen is scaled into the largest 4:3 rectangle centred in the window, each
    screen pixel a block of window pixels."""
    w, h, datos = imagen_de_ventana(ventana)
    if w * 3 > h * 4:
        rw, rh = h * 4 // 3, h
    else:
        rw, rh = w, w * 3 // 4
    rx, ry = (w - rw) // 2, (h - rh) // 2
    columnas = [rx + i * rw // 640 for i in range(641)]
    fila = ry + 470 * rh // 480
    for wx in range(w):
        i = 3 * (fila * w + wx)
        if tuple(datos[i:i + 3]) == AZUL_CLARO:
            x = next(x for x in range(640) if columnas[x] <= wx < columnas[x + 1])
            return x - 2
    return None


# ---- playing ------------------------------------------------------------------

def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def siguiente_captura(carpeta):
    n = 0
    while os.path.exists(os.path.join(carpeta, "quimpo-%04d.png" % n)):
        n += 1
    return n


def captura(ventana, carpeta):
    """F12; the screenshot and the time the key was sent."""
    ruta = os.path.join(carpeta, "quimpo-%04d.png" % siguiente_captura(carpeta))
    t = time.monotonic()
    xdotool("key", "--window", ventana, "F12")
    for _ in range(200):
        if os.path.exists(ruta) and os.path.getsize(ruta) > 0:
            try:
                return Foto(ruta), t
            except (subprocess.CalledProcessError, struct.error):
                pass
        time.sleep(0.01)
    sys.exit("F12 wrote no " + ruta)


def x_de_ventana(i, ancho, alto):
    """A window column that the host maps onto screen column i."""
    if ancho * 3 > alto * 4:
        w = alto * 4 // 3
        x0 = (ancho - w) // 2
    else:
        w, x0 = ancho, 0
    return x0 + ((2 * i + 1) * w) // (2 * 640)


def mirar_cara(pan, ventana, ancho, alto):
    """The face on the window's picture, read straight from the X server (no
    F12: a screenshot holds the game up while its PNG is written, and the face
    would be late by that much): (x, y) of the target image and the time of
    the look, or None. The head's middle row is 20 rows into the image."""
    if ancho * 3 > alto * 4:
        rw, rh = alto * 4 // 3, alto
    else:
        rw, rh = ancho, ancho * 3 // 4
    rx, ry = (ancho - rw) // 2, (alto - rh) // 2
    for y in range(121, 402, 40):
        t = time.monotonic()
        fila = pan.linea(int(ventana, 0), 0, ry + (y + 20) * rh // 480, ancho)
        if fila is None:
            continue
        i = fila.find(b"\x55\xff\xff")
        while i >= 0 and i % 4:
            i = fila.find(b"\x55\xff\xff", i + 1)
        if i >= 0:
            return (i // 4 - rx) * 640 // rw - 15, y, t
    return None


def apuntar(ventana, carpeta, ancho, alto, puntos, rapido=False):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "medidas"))
    from ventana_x import Pantalla
    pan = Pantalla()
    # The missile leaves from y 459 and rises 4 pixels a pass; the hit box of a
    # target image at (x, y) takes missile places y + 3 to y + 32 and columns
    # x + 18 to x + 51.
    disparos = 0
    for intento in range(1, 13):
        foto, _ = captura(ventana, carpeta)
        if texto(foto, 6, 18, 3) == "%03d" % puntos:
            return disparos
        if texto(foto, 17, 15, 21) == "UNA VIDA MENOS COLEGA":
            print("  a notice: a key")
            xdotool("key", "--window", ventana, "space")
            time.sleep(0.2)
            continue
        a = mirar_cara(pan, ventana, ancho, alto)
        time.sleep(0.2)
        b = mirar_cara(pan, ventana, ancho, alto)
        if not a or not b or a[1] != b[1] or a[0] == b[0]:
            time.sleep(0.2)
            continue
        v = (b[0] - a[0]) / (b[2] - a[2])  # pixels a second
        d = 1 if v > 0 else -1
        paso = max(1, round(abs(v) / RITMO))
        y = b[1]
        k0 = -(-(459 - y - 32) // 4)
        k1 = (459 - y - 3) // 4
        if d > 0:
            centro = (18 + 51 + paso * (k1 - k0)) / 2
        else:
            centro = (18 - paso * (k1 - k0) + 51) / 2
        tf = time.monotonic() + 0.3  # time to put the cannon in place
        xf = b[0] + v * (tf - b[2])
        c = round(xf + d * paso * k0 + centro)
        fin = xf + d * paso * k1
        if not (0 <= c - 12 <= 615) or (d > 0 and fin > 600) or (d < 0 and fin < 3):
            time.sleep(0.3)  # not in this sweep
            continue
        xdotool("mousemove", "--window", ventana, x_de_ventana(c - 12, ancho, alto), alto // 2)
        time.sleep(max(0.0, tf - time.monotonic()))
        if rapido:
            # Pressed and released back to back, well within a pass: the
            # game's reads never find the button down.
            xdotool("mousedown", "1", "mouseup", "1")
        else:
            xdotool("click", "1")  # at the pointer, as a real button
        disparos += 1
        print(f"  shot {disparos}: face at ({b[0]}, {y}) moving {v:+.0f} px/s (step {paso}),"
              f" cannon at {c - 12} so the missile rises at {c}")
        time.sleep(0.2 + (k1 + 4) / RITMO)
    sys.exit("no hit after 12 tries")


def main():
    orden = sys.argv[1]
    if orden == "texto":
        print(texto(Foto(sys.argv[2]), *map(int, sys.argv[3:6])))
    elif orden == "cara":
        r = cara(Foto(sys.argv[2]))
        if r:
            print(*r)
    elif orden == "canon":
        r = canon(Foto(sys.argv[2]))
        if r is not None:
            print(r)
    elif orden == "canon_en_ventana":
        r = canon_en_ventana(sys.argv[2])
        if r is not None:
            print(r)
    elif orden == "apuntar":
        ventana, carpeta = sys.argv[2], sys.argv[3]
        ancho, alto, puntos = map(int, sys.argv[4:7])
        print(apuntar(ventana, carpeta, ancho, alto, puntos, sys.argv[7:8] == ["rapido"]))
    else:
        sys.exit("unknown command " + orden)


if __name__ == "__main__":
    main()
