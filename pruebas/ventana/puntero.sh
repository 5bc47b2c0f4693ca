#!/usr/bin/env bash
# The pointer in a match. While the game uses the mouse the pointer is kept
# inside the window (a jump far past its edge stops at the edge, and the
# cannon with it); it is free at the prompts (the title, a life lost), in a
# pause and while another window has the focus. A pointer that jumps out of
# the window holds the cannon at the picture's nearest edge: below, the
# cannon keeps its column; to the left, it is at 0. With raton = relativo
# the mouse's own motion moves the cannon, a pixel a mickey across at any
# window size.
set -euo pipefail
source "$(dirname "$0")/comun.bash"
gestor_de_ventanas  # the focus is the window manager's business
AJUSTES=$XDG_CONFIG_HOME/quimpo/quimpo.conf
mkdir -p "$(dirname "$AJUSTES")"
# Another window's focus does not pause: the match goes on behind it.
printf 'pausa_sin_foco = no\n' >"$AJUSTES"

# The window's place and size on the screen (xwininfo: xdotool counts a
# reparented window's frame twice in its place).
donde_ventana() {
    read -r VX VY VW VH < <(xwininfo -id "$VENTANA" |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
             /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
}
# The pointer on the screen.
puntero() { eval "$(xdotool getmouselocation --shell)"; PX=$X PY=$Y; }
dentro() { puntero; [ "$PX" -ge "$VX" ] && [ "$PX" -lt $((VX + VW)) ] && [ "$PY" -ge "$VY" ] && [ "$PY" -lt $((VY + VH)) ]; }
# The pointer, sent to ($1, $2) on the screen, is there: free.
libre() {
    local q
    for q in 1 2 3; do
        xdotool mousemove "$1" "$2"
        sleep 0.2
        puntero
        [ "$PX" = "$1" ] && [ "$PY" = "$2" ] && return 0
    done
    fallo "$3: the pointer sent to $1,$2 is at $PX,$PY"
}
# The pointer, sent to ($1, $2) outside the window, stays inside it: kept.
sujeto() {
    local q
    for q in $(seq 20); do
        xdotool mousemove "$1" "$2"
        sleep 0.1
        dentro && return 0
    done
    fallo "$3: the pointer sent to $1,$2 left the window ($VX,$VY ${VW}x$VH) for $PX,$PY"
}
# Waits for the cannon at column $1.
canon_en() {
    local k c
    for k in $(seq 20); do
        captura
        c=$(pantalla canon "$FOTO")
        [ "$c" = "$1" ] && return 0
        sleep 0.1
    done
    fallo "$2: the cannon is at '$c', not at $1"
}
en_partida() { [ "$(tam)" = 640x480 ] && [ -n "$(pantalla canon "$FOTO")" ]; }
a_la_partida() {
    sleep 0.5
    xdotool type --window "$VENTANA" 0
    tecla Return
    hasta 60 0.3 es_titulo || fallo "no title"
    libre 5 5 "at the title"
    tecla space
    hasta 20 0.3 es_leeme || fallo "no read-me"
    xdotool mousemove --window "$VENTANA" 640 700
    tecla space
    hasta 40 0.2 en_partida || fallo "no match"
}

arrancar_juego
donde_ventana
[ "${VW}x$VH" = 1280x960 ] || fallo "the window is ${VW}x$VH, not 1280x960"
a_la_partida
xdotool mousemove --window "$VENTANA" 640 700
canon_en 320 "the pointer at the window's middle"
sujeto 1595 $((VY + 600)) "in a match, to the right"
sujeto 5 $((VY + 600)) "in a match, to the left"
canon_en 0 "the pointer kept at the window's left edge"
echo "ok: in a match the pointer is kept in the window"

tecla F10
sleep 0.3
libre 5 5 "in a pause"
tecla F10
sujeto 1595 1195 "after the pause"
echo "ok: free in a pause, kept again after it"

# Another window takes the focus: the pointer is free, and the match goes on.
xmessage -geometry +0+0 otra &
PID_OTRA=$!
OTRA=$(timeout 10 xdotool search --sync --name '^xmessage$' | head -1) || fallo "no other window"
xdotool windowactivate --sync "$OTRA" 2>/dev/null || true
sleep 0.3
libre 5 5 "with another window focused"
# A jump out of the window, the pointer over it before: the cannon at the
# picture's nearest edge.
xdotool mousemove --window "$VENTANA" 640 700
canon_en 320 "the pointer at the window's middle, without the focus"
xdotool mousemove $((VX + 640)) 1195
canon_en 320 "the pointer jumped out below"
xdotool mousemove --window "$VENTANA" 800 700
canon_en 400 "the pointer back over the window"
xdotool mousemove 5 $((VY + 700))
canon_en 0 "the pointer jumped out to the left"
kill "$PID_OTRA"
wait "$PID_OTRA" 2>/dev/null || true
xdotool windowactivate --sync "$VENTANA" 2>/dev/null || true
echo "ok: without the focus the pointer is free; a jump out holds the cannon at the nearest edge"

# A life lost is a prompt: free there, kept again once the match goes on.
hasta 200 0.2 es_aviso || fallo "no life lost"
libre 5 5 "at a life lost"
tecla space
sleep 0.5
sujeto 1595 1195 "after a life lost"
echo "ok: free at a life lost, kept again when the match goes on"
cerrar_ventana
esperar_fin 5

# ---- a relative mouse --------------------------------------------------------------
printf 'pausa_sin_foco = no\nraton = relativo\n' >"$AJUSTES"
ULTIMA_CAPTURA=-1
rm -f "$CARPETA"/quimpo-*.png
arrancar_juego
donde_ventana
a_la_partida
canon_en 320 "a relative mouse at the start"
xdotool mousemove_relative -- 100 0
canon_en 420 "100 mickeys to the right"
xdotool mousemove_relative -- -150 40
canon_en 270 "150 mickeys to the left"
sujeto 1595 1195 "a relative mouse in a match"
cerrar_ventana
esperar_fin 5
echo "ok: a relative mouse moves the cannon a pixel a mickey"
echo ok
