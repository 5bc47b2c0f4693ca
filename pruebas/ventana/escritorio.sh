#!/usr/bin/env bash
# The window never opens larger than the desktop, on a desktop of 1920 x 1080
# and on one of 800 x 600 (each its own X server): a scale that does not fit
# (--escala, or escala in the settings) takes the largest whole one that does,
# a size kept in the settings that does not fit is cut down, and each says so
# once on stderr; the window and its borders lie on the screen. The window
# has the game's icon.
set -euo pipefail
if [ -z "${QUIMPO_PANTALLA:-}" ]; then
    QUIMPO_PANTALLA=1920x1080 bash "$0" "$@"
    QUIMPO_PANTALLA=800x600 bash "$0" "$@"
    exit 0
fi
source "$(dirname "$0")/comun.bash"
gestor_de_ventanas  # the borders are the window manager's
AJUSTES=$XDG_CONFIG_HOME/quimpo/quimpo.conf
mkdir -p "$(dirname "$AJUSTES")"
ANCHO=${QUIMPO_PANTALLA%x*} ALTO=${QUIMPO_PANTALLA#*x}
paso "a desktop of $ANCHO x $ALTO"

geometria() { xdotool getwindowgeometry "$VENTANA" | awk '/Geometry/{print $2}'; }
# Starts the game with these options and waits for its window to settle.
arrancar() {
    arrancar_juego "$@"
    hasta 40 0.25 es_pregunta || fallo "no sound question"
}
cerrar() {
    cerrar_ventana
    esperar_fin 5
    [ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
}
# The window is $1 (WxH, or "cabe" for any size that fits), and all of it,
# borders too, lies on the screen.
en_pantalla() {
    local x y w h izq der arr aba
    # (xwininfo: xdotool counts a reparented window's frame twice in its place.)
    read -r x y w h < <(xwininfo -id "$VENTANA" |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
             /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
    IFS=', ' read -r izq der arr aba < <(xprop -id "$VENTANA" _NET_FRAME_EXTENTS | sed 's/.*= //')
    [ "$1" = cabe ] || [ "${w}x$h" = "$1" ] || fallo "the window is ${w}x$h, not $1"
    [ $((x - izq)) -ge 0 ] && [ $((y - arr)) -ge 0 ] &&
        [ $((x + w + der)) -le "$ANCHO" ] && [ $((y + h + aba)) -le "$ALTO" ] ||
        fallo "the window ${w}x$h at $x,$y (borders $izq $der $arr $aba) is not all on the $ANCHO x $ALTO screen"
}
# stderr says $1 once, and nothing else.
dice_una_vez() {
    [ "$(grep -c "$1" "$CARPETA/stderr")" = 1 ] && [ "$(wc -l <"$CARPETA/stderr")" = 1 ] ||
        fallo "stderr does not say '$1' once: $(cat "$CARPETA/stderr")"
}

if [ "$ANCHO" = 1920 ]; then
    rm -f "$AJUSTES"
    arrancar --escala 3
    en_pantalla 1280x960
    dice_una_vez "la escala 3 no cabe en el escritorio (.*); se toma la escala 2"
    # The game's icon, 48 x 48, is the window's.
    xprop -id "$VENTANA" _NET_WM_ICON | grep -q 'Icon (48 x 48)' ||
        fallo "the window has no icon of 48 x 48: $(xprop -id "$VENTANA" _NET_WM_ICON | head -3)"
    cerrar
    echo "ok: --escala 3 opens at scale 2, all on the screen, and says so; the window has its icon"
    printf 'escala = 2\n' >"$AJUSTES"
    arrancar
    en_pantalla 1280x960
    [ ! -s "$CARPETA/stderr" ] || fallo "escala = 2 fits, yet: $(cat "$CARPETA/stderr")"
    cerrar
    echo "ok: escala = 2 fits as it is, quietly"
else
    printf 'escala = 3\n' >"$AJUSTES"
    arrancar
    en_pantalla 640x480
    dice_una_vez "la escala 3 no cabe en el escritorio (.*); se toma la escala 1"
    cerrar
    echo "ok: escala = 3 in the settings opens at scale 1, and says so"
    arrancar --escala 2
    en_pantalla 640x480
    dice_una_vez "la escala 2 no cabe"
    cerrar
    echo "ok: --escala 2 opens at scale 1"
fi
printf 'medidas_ventana = 3000x2000\n' >"$AJUSTES"
arrancar
en_pantalla cabe
dice_una_vez "la ventana de 3000x2000 no cabe en el escritorio (.*); se abre de"
cerrar
echo "ok: a size kept of 3000x2000 opens cut down to the desktop, and says so"
echo ok
