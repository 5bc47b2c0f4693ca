#!/usr/bin/env bash
# The match's pace in a real window: over the first two sweeps (3 pixels a
# pass, 201 passes each) the face moves at about 120 passes a second, in a
# window of the default size and in a large one alike. The passes are read off
# F12 screenshots taken while the match runs: the face's position on its row
# gives the number of the pass. A measurement, run by hand:
#   bash pruebas/medidas/ritmo_ventanas.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# The pass that a screenshot shows, or nothing: in the first sweep (row 161)
# the face is at x = 3 p, in the second (row 201) at 603 - 3 (p - 201). Only
# positions where the face is drawn in the pass that reached them count.
pasada_de() {
    local foto=$1 fila x
    for fila in 181 221; do
        x=$(convert "$foto" -crop "640x1+0+$fila" +repage txt:- |
            awk -F'[,:]' '/#FFFF55/ && v == "" {v = $1} END {print v}')
        if [ -n "$x" ]; then
            x=$((x - 15))  # the head starts 15 columns into the image
            [ "$x" -ge 3 ] && [ "$x" -le 579 ] || return 0
            if [ "$fila" = 181 ]; then echo $((x / 3)); else echo $((201 + (603 - x) / 3)); fi
            return 0
        fi
    done
}

# Starts the game, gets to the first match, and sets RITMO to the passes per
# second that it keeps over the first two sweeps.
medir() {
    local ancho=$1 alto=$2
    rm -f "$CARPETA"/quimpo-*.png
    ULTIMA_CAPTURA=-1
    arrancar_juego
    sleep 0.3
    if [ "$ancho" != 1280 ]; then
        xdotool windowsize "$VENTANA" "$ancho" "$alto"
        sleep 0.5
    fi
    xdotool type --window "$VENTANA" 0
    xdotool key --window "$VENTANA" Return
    # The title sequence (mode 18) ends on a key, the read-me on another.
    local fase=titulo
    for _ in $(seq 200); do
        captura
        local tam
        tam=$(identify -format '%wx%h' "$FOTO")
        if [ "$fase" = titulo ] && [ "$tam" = 640x480 ]; then
            sleep 0.3
            xdotool key --window "$VENTANA" space
            fase=leeme
        elif [ "$fase" = leeme ] && [ "$tam" = 640x400 ]; then
            sleep 0.3
            xdotool key --window "$VENTANA" space
            fase=partida
            break
        fi
        sleep 0.1
    done
    [ "$fase" = partida ] || fallo "did not get to the match"
    # Screenshots as fast as they come, each with the time of its key.
    local muestras="$CARPETA/muestras" t p vacias=0
    : >"$muestras"
    for _ in $(seq 400); do
        # A screenshot costs the host some time: few of them, far apart.
        sleep 0.5
        t=$(date +%s%N)
        captura
        p=$(pasada_de "$FOTO")
        if [ -n "$p" ]; then
            echo "$t $p" >>"$muestras"
            vacias=0
        elif [ -s "$muestras" ]; then
            vacias=$((vacias + 1))
            # Past the second sweep: the face has left both rows for good.
            [ "$vacias" -lt 2 ] || break
        fi
    done
    [ "$(wc -l <"$muestras")" -ge 3 ] || fallo "too few screenshots showed the face: $(wc -l <"$muestras")"
    sed "s/^/sample (ns, pass): /" "$muestras"
    cerrar_ventana
    esperar_fin 5
    # Least squares: passes against seconds.
    RITMO=$(awk '{ t = ($1 - t0) / 1e9; if (NR == 1) { t0 = $1; t = 0 }
           n++; st += t; sp += $2; stt += t * t; stp += t * $2 }
         END { printf "%.1f", (n * stp - st * sp) / (n * stt - st * st) }' "$muestras")
}

medir 1280 960
normal=$RITMO
echo "passes per second, 1280x960 window: $normal"
medir 1600 1200
grande=$RITMO
echo "passes per second, 1600x1200 window: $grande"
awk -v a="$normal" -v b="$grande" 'BEGIN {
    if (a < 105 || a > 135) { print "FAIL: the default window runs at " a " passes a second"; exit 1 }
    if (b < 105 || b > 135) { print "FAIL: the large window runs at " b " passes a second"; exit 1 }
    d = a - b; if (d < 0) d = -d
    if (d > 0.08 * a) { print "FAIL: the pace changes with the window: " a " against " b; exit 1 }
}'
echo ok
