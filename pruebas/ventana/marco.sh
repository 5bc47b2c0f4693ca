#!/usr/bin/env bash
# The window as a desktop program: 2x the VGA's size on a large desktop, the
# picture kept at 4:3 with black bars when resized, Alt+Enter to full screen
# and back, and F12 unaffected by the window's size (always the exact screen).
set -euo pipefail
source "$(dirname "$0")/comun.bash"

geometria() { xdotool getwindowgeometry "$VENTANA" | awk '/Geometry/{print $2}'; }
# A desktop has a window manager, and full screen is its business.
gestor_de_ventanas
arrancar_juego
sleep 0.5
[ "$(geometria)" = 1280x960 ] || fallo "window is $(geometria), not 1280x960"

# The answer, then the title's screen (mode 18): its picture is white-edged
# enough to find the bars.
xdotool type --window "$VENTANA" 0
xdotool key --window "$VENTANA" Return
for _ in $(seq 40); do
    captura
    [ "$(identify -format '%wx%h' "$FOTO")" = 640x480 ] && break
    sleep 0.25
done
sleep 0.5
captura
referencia=$FOTO

# A wide window: the picture is 4:3, centred, with bars left and right.
xdotool windowsize "$VENTANA" 1000 500
sleep 0.5
[ "$(geometria)" = 1000x500 ] || fallo "resize gave $(geometria)"
captura
[ "$(diferencia "$referencia" "$FOTO")" = 0 ] || fallo "F12 differs after a resize"
# Draw a known frame: the picture spans 667x500 at x = 166; nothing of it may
# lie in the bars.
# (The window itself: under a window manager its frame lies around it.)
import -window "$VENTANA" "$CARPETA/ancha.png"
[ "$(identify -format '%wx%h' "$CARPETA/ancha.png")" = 1000x500 ] || fallo "the window's picture is not 1000x500"
barras=$(convert "$CARPETA/ancha.png" \( +clone -fill white -colorize 100 -fill black -draw 'rectangle 166,0 832,499' \) \
    -compose multiply -composite -format '%[fx:maxima>0]' info:)
[ "$barras" = 0 ] || fallo "something drawn in the black bars of a 1000x500 window"
[ "$(convert "$CARPETA/ancha.png" -format '%[fx:maxima>0]' info:)" = 1 ] || fallo "nothing drawn"

# Alt+Enter: full screen (the whole 1600x1200 display), and back. Full screen
# is the window manager's business: without one (a bare Xvfb) only check that
# the key never reaches the game.
xdotool windowsize "$VENTANA" 1280 960
sleep 0.3
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    xdotool key --window "$VENTANA" alt+Return
    sleep 0.8
    [ "$(geometria)" = 1600x1200 ] || fallo "Alt+Enter gave $(geometria), not full screen"
    xdotool key --window "$VENTANA" alt+Return
    sleep 0.8
    [ "$(geometria)" = 1280x960 ] || fallo "second Alt+Enter gave $(geometria)"
else
    echo "note: no window manager: full screen itself not checked"
    xdotool key --window "$VENTANA" alt+Return
    sleep 0.3
    xdotool key --window "$VENTANA" alt+Return
    sleep 0.3
fi
captura
[ "$(diferencia "$referencia" "$FOTO")" = 0 ] || fallo "the screen changed with Alt+Enter (a key reached the game?)"

cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
echo ok
