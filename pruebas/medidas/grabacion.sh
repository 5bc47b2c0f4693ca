#!/usr/bin/env bash
# The size of the recording of a whole run of three matches in a real window,
# with the mouse moving all the time as a 125 Hz mouse does (the pointer moved
# through libX11 every 8 ms, a click through XTest every half second, from
# the read-me to the end), and how long its replay with no window takes.
# Nobody aims: each match is its three lives. Run by hand:
#   bash pruebas/medidas/grabacion.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
source "$(dirname "$0")/comun.bash"
[ -f "$QUIMPO_TABLA_VGA" ] || fallo "no $QUIMPO_TABLA_VGA: build the project first"

aviso_o_veredicto() { es_aviso || es_veredicto; }
es_otra() { [ "$(tam)" = 640x400 ] && [ "$(texto 2 9 21)" = "OTRA PARTIDITA: (S/N)" ]; }
es_leeme() { [ "$(tam)" = 640x400 ] && texto 1 1 80 | grep -q 'T I R O M E T R O'; }

arrancar_como_jugador
inicio=$(date +%s%N)
sleep 1
xdotool type --window "$VENTANA" 0
tecla Return
sleep 3
tecla space
hasta 20 0.3 es_leeme || fallo "no read-me"

# The hand: a sweep to and fro over the window, 5 pixels of the window every
# 8 ms, and a click every half second.
python3 - "$VENTANA" <<'PY' &
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
# The window goes at the end: errors about it are no matter.
MANEJADOR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(MANEJADOR)
ventana = ctypes.c_ulong(int(sys.argv[1]))
x, paso, n = 40, 5, 0
while True:
    x11.XWarpPointer(d, ctypes.c_ulong(0), ventana, 0, 0, 0, 0, x, 700 + (n % 9))
    if n % 62 == 0:
        xtst.XTestFakeButtonEvent(d, 1, 1, ctypes.c_ulong(0))
    if n % 62 == 4:
        xtst.XTestFakeButtonEvent(d, 1, 0, ctypes.c_ulong(0))
    x11.XFlush(d)
    x += paso
    if x < 20 or x > 1260:
        paso = -paso
    n += 1
    time.sleep(0.008)
PY
PID_MANO=$!
trap 'kill $PID_MANO 2>/dev/null || true; terminar' EXIT
tecla space

for partida in 1 2 3; do
    for _ in 1 2 3; do
        hasta 200 0.5 aviso_o_veredicto || fallo "match $partida: neither a notice nor the verdict"
        es_veredicto && break
        tecla space
        sleep 0.5
    done
    es_veredicto || { hasta 200 0.5 es_veredicto || fallo "match $partida: no verdict"; }
    tecla space
    sleep 0.5
    xdotool type --window "$VENTANA" "j$partida"
    tecla Return
    sleep 1
    tecla space
    hasta 20 0.3 es_otra || fallo "match $partida: no replay question"
    if [ "$partida" -lt 3 ]; then tecla s; else kill $PID_MANO; tecla n; fi
    echo "match $partida over at $((($(date +%s%N) - inicio) / 1000000000)) s"
done
esperar_fin 10
kill $PID_MANO 2>/dev/null || true
duracion=$((($(date +%s%N) - inicio) / 1000000))
[ "$ESTADO" = 0 ] || fallo "the run ended with status $ESTADO"

antes=$(date +%s%N)
(cd "$JUEGO" && "$BIN/quimpo" --reproducir ultima.qgr --sin-ventana) >"$CARPETA/salida" ||
    { cat "$CARPETA/salida"; fallo "the replay ended with status $?"; }
rep=$((($(date +%s%N) - antes) / 1000000))
grep '^partida' "$CARPETA/salida"
echo "the run: $((duracion / 1000)) s, three matches"
echo "its recording: $(stat -c %s "$JUEGO/ultima.qgr") bytes"
echo "its replay with no window: $rep ms, every checksum matched"
