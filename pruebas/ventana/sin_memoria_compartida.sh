#!/usr/bin/env bash
# On a display server that shares no memory with its programs (MIT-SHM off,
# as over a network), the window still shows the screen exactly: the sound
# question on the window is the screen enlarged, row for row.
set -euo pipefail
export QUIMPO_OPCIONES_XVFB="-extension MIT-SHM"
source "$(dirname "$0")/comun.bash"
xdpyinfo -queryExtensions 2>/dev/null | grep -q MIT-SHM && fallo "the server still offers MIT-SHM"

arrancar_juego
hasta 40 0.25 es_pregunta || fallo "no sound question"
# The text mode's 400 rows stretched to the 960 of the window's picture: a
# sample at each row's middle is that row. (The blinking cursor is drawn on
# the window only: one of a few looks falls where it is dark.)
igual=
for _ in $(seq 12); do
    import -window "$VENTANA" "$CARPETA/ventana.png"
    [ "$(identify -format '%wx%h' "$CARPETA/ventana.png")" = 1280x960 ] ||
        fallo "the window is $(identify -format '%wx%h' "$CARPETA/ventana.png"), not 1280x960"
    convert "$CARPETA/ventana.png" -sample 640x400! "$CARPETA/recorte.png"
    igual=$(diferencia "$CARPETA/recorte.png" "$FOTO")
    [ "$igual" = 0 ] && break
    sleep 0.1
done
[ "$igual" = 0 ] || fallo "the window's picture is not the screen enlarged ($igual pixels differ)"
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
echo "ok: without shared memory the window shows the sound question exactly"
