#!/usr/bin/env bash
# The pause in a real window. At the title (a key wait): F7 and F9 show their
# label over the picture for a moment and change nothing the game shows, and
# land in the settings file; paused, a key typed does not reach the game. In a
# match: F10 freezes the whole machine for 5 s (the face stands still, no life
# is lost, "PAUSA" is over the window's picture but never in an F12
# screenshot) and after F10 again the face goes on from where it was, moved
# by no more than the passes of one frame (two, 6 pixels, at 120 passes a
# second and 60 frames). Minimising the window pauses too, and restoring it
# goes on. Closed while paused, it ends at once.
set -euo pipefail
source "$(dirname "$0")/comun.bash"
gestor_de_ventanas  # minimising is the window manager's business
AJUSTES=$XDG_CONFIG_HOME/quimpo/quimpo.conf

# What the window shows, brought back to the screen's pixels (the window is
# 1280 x 960: each screen pixel is a 2 x 2 block), against the last F12.
ventana_igual_a_captura() {
    import -window "$VENTANA" "$CARPETA/ventana.png"
    convert "$CARPETA/ventana.png" -sample 640x480 "$CARPETA/ventana640.png"
    [ "$(diferencia "$CARPETA/ventana640.png" "$FOTO")" = 0 ]
}
ajuste() { sed -n "s/^$1 = //p" "$AJUSTES" 2>/dev/null; }
esperar_ajuste() {
    for _ in $(seq 40); do [ "$(ajuste "$1")" = "$2" ] && return 0; sleep 0.1; done
    fallo "the settings file does not say $1 = $2 (it says '$(ajuste "$1")')"
}
cara() { pantalla cara "$FOTO"; }
hay_icono() { [ "$(pixel $(($1 + 12)) 33)" = FF5555 ]; }

arrancar_juego
geom=$(xdotool getwindowgeometry "$VENTANA" | awk '/Geometry/{print $2}')
[ "$geom" = 1280x960 ] || fallo "window is $geom, not 1280x960"
sleep 0.5
xdotool type --window "$VENTANA" 0
tecla Return
hasta 60 0.3 es_titulo || fallo "no title"
titulo=$FOTO
ventana_igual_a_captura || fallo "the window does not show the title as F12 does"

# ---- the volume keys, at the title --------------------------------------------
tecla F7
sleep 0.3
captura
[ "$(diferencia "$FOTO" "$titulo")" = 0 ] || fallo "F7 changed the screen"
! ventana_igual_a_captura || fallo "F7 shows nothing over the picture"
esperar_ajuste volumen 90
tecla F9
esperar_ajuste silencio si
tecla F9
esperar_ajuste silencio no
tecla F8
esperar_ajuste volumen 100
sleep 3
ventana_igual_a_captura || fallo "the volume's label is still over the picture after 3 s"
echo "ok: F7, F8 and F9 show a label for a moment, change nothing the game shows, and are kept"

# ---- paused at a key wait: keys do not reach the game --------------------------
tecla F10
sleep 0.3
captura
! ventana_igual_a_captura || fallo "no PAUSA over the paused title"
[ "$(diferencia "$FOTO" "$titulo")" = 0 ] || fallo "PAUSA is in the F12 screenshot"
tecla space
sleep 0.5
captura
[ "$(diferencia "$FOTO" "$titulo")" = 0 ] || fallo "a key typed during the pause reached the game"
tecla F10
sleep 0.5
captura
[ "$(diferencia "$FOTO" "$titulo")" = 0 ] || fallo "the key typed during the pause came through after it"
ventana_igual_a_captura || fallo "PAUSA is still over the picture after the pause"
echo "ok: paused at the title, a key typed goes nowhere; the label goes with the pause"

tecla space
hasta 20 0.3 es_leeme || fallo "no read-me"
xdotool mousemove --window "$VENTANA" 400 700
tecla space

# ---- paused in a match ------------------------------------------------------------
# The face is caught in the middle of a sweep, well away from its turns.
en_medio() {
    local c
    c=$(cara) || return 1
    [ -n "$c" ] && [ "${c% *}" -ge 150 ] && [ "${c% *}" -le 420 ]
}
hasta 100 0.05 en_medio || fallo "the face was never seen in the middle of a sweep"
tecla F10
sleep 0.2
captura
antes=$FOTO
read -r xa ya < <(cara)
for j in 1 2 3; do hay_icono $((460 + 40 * j)) || fallo "life icon $j missing before the pause"; done
! ventana_igual_a_captura || fallo "no PAUSA over the paused match"
sleep 5
captura
[ "$(diferencia "$FOTO" "$antes")" = 0 ] || fallo "the screen changed during the pause"
# F10 and F12 in one go: the screenshot is the first frame after the pause
# (a key of its own would come some ms, so some passes, later).
ULTIMA_CAPTURA=$((ULTIMA_CAPTURA + 1))
FOTO=$(printf '%s/quimpo-%04d.png' "$CARPETA" "$ULTIMA_CAPTURA")
xdotool key --delay 0 --window "$VENTANA" F10 F12
for _ in $(seq 100); do [ -s "$FOTO" ] && identify "$FOTO" >/dev/null 2>&1 && break; sleep 0.05; done
read -r xc yc < <(cara) || fallo "no face after the pause"
es_aviso && fallo "a life was lost over the pause"
for j in 1 2 3; do hay_icono $((460 + 40 * j)) || fallo "life icon $j gone after the pause"; done
# The screenshot in the pause is the frame shown, which is up to one frame (two
# passes, 6 pixels) behind the machine, and the machine may stand up to a frame
# ahead of the clock; the one after it is the machine's own screen at its next
# sync point. Without the pause's time, 12 pixels (four passes) at most.
d=$((xc > xa ? xc - xa : xa - xc))
[ "$yc" = "$ya" ] && [ "$d" -le 12 ] ||
    fallo "the face was at ($xa, $ya) before a pause of 5 s and at ($xc, $yc) after it"
echo "ok: a match paused for 5 s: face from ($xa, $ya) to ($xc, $yc), no life lost"

# ---- minimised: paused too ----------------------------------------------------------
# F12 still reaches a minimised window: its screen stands still for 3 s, and
# moves again once the window is back. (The window is minimised at whatever
# moment the test gets to: at a side end the face is not on the screen.)
donde() { cara | grep . || echo "a side end"; }
xdotool windowminimize --sync "$VENTANA"
sleep 0.5
captura
quieta=$FOTO
xd=$(donde)
sleep 3
captura
[ "$(diferencia "$FOTO" "$quieta")" = 0 ] || fallo "the game went on while the window was minimised"
xdotool windowactivate "$VENTANA" 2>/dev/null || true
se_mueve() { [ "$(diferencia "$FOTO" "$quieta")" != 0 ]; }
hasta 20 0.2 se_mueve || fallo "the game did not go on when the window came back"
es_aviso && fallo "a life was lost over the minimised time"
echo "ok: minimised for 3 s the game stood still (face: $xd); back, it went on (face: $(donde))"

# Closed while paused: it ends at once, with status 0.
tecla F10
sleep 0.3
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "closed while paused, exit status $ESTADO"
echo ok
