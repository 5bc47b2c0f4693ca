#!/usr/bin/env bash
# A jump of the mouse and a click in one xdotool command, at column after
# column: the move, the press and the release reach the window together, and
# each missile leaves from the column the mouse jumped to (the cannon's
# muzzle, 12 pixels further on), never from where the cannon was. A missile
# that leaves at the top marks the banner's frame white at y 115, in its own
# column: the marks on the screenshots say where each one rose.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

es_partida() { [ "$(tam)" = 640x480 ] && [ "$(texto 6 7 6)" = PUNTOS ]; }
tiradas() { texto 6 52 3; }
# The white columns of row 115 on the last screenshot.
marcas() {
    convert "$FOTO" -crop 640x1+0+115 -depth 8 txt:- |
        awk '/#FFFFFF/ { split($1, a, ","); print a[1] }' | sort -n | tr '\n' ' '
}

arrancar_juego
geom=$(xdotool getwindowgeometry "$VENTANA" | awk '/Geometry/{print $2}')
[ "$geom" = 1280x960 ] || fallo "window is $geom, not 1280x960"
a_una_partida 641 700
hasta 40 0.1 es_partida || fallo "no match"
[ -z "$(marcas)" ] || fallo "marks on the frame before any shot: $(marcas)"

# The clicks take some seconds, the face's first descent not many more. A
# life that goes meanwhile gets its key, and the match goes on (a missile in
# flight with it); a click that fell into the notice's wait for a key is not
# the game's, and is made again, from another column. Screen column i is
# window column 2 i + 1 (the picture fills the window).
k=0
for i in 100 450 250 580 30; do
    for intento in 1 2 3; do
        captura
        if es_aviso; then
            tecla space
            sleep 0.3
            captura
        fi
        antes=" $(marcas)" tiros=$(tiradas) otra=
        xdotool mousemove --window "$VENTANA" $((2 * i + 1)) 700 click 1
        sleep 0.8  # a missile's flight: 87 passes at 120 a second
        # A notice gets its key at once. With no shot counted, the click fell
        # into its wait, and is made again now: waiting on for a mark would
        # let the next face come down meanwhile (on a loaded machine, all the
        # lives go). With a shot counted, its missile flies on.
        nueva() {
            if es_aviso; then
                tecla space
                [ "$(tiradas)" = "$tiros" ] && otra=1 && return 0
                return 1
            fi
            [ " $(marcas)" != "$antes" ]
        }
        hasta 10 0.3 nueva ||
            fallo "jump and click at column $i: no new mark on the frame (marks: $(marcas)), shots $tiros then $(tiradas)"
        [ -z "$otra" ] && break
        paso "the click at column $i fell into a notice's wait: again"
        sleep 0.3
        xdotool mousemove --window "$VENTANA" $((2 * ((i + 300) % 600) + 1)) 700
        sleep 0.2
    done
    k=$((k + 1))
    nuevas=$(comm -13 <(tr ' ' '\n' <<<"$antes" | sed '/^$/d' | sort) \
        <(marcas | tr ' ' '\n' | sed '/^$/d' | sort) | tr '\n' ' ')
    [ "$nuevas" = "$((i + 12)) " ] ||
        fallo "jump and click at column $i: the missile rose at column(s) ${nuevas}not $((i + 12))"
    [ "$(tiradas)" = "$(printf %03d "$k")" ] || fallo "click $k: shots $(tiradas)"
    paso "jump and click at column $i: the missile rose at column $((i + 12)), shots $(tiradas)"
done
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
