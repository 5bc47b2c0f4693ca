#!/usr/bin/env bash
# Sound on and no sound device at all: a machine without a sound card (ALSA
# finds none) and an audio driver that SDL does not have. The game plays
# silent with the same timing as with a device (SDL's disk driver): the
# title's credit melody (30 notes of 150 ms) still holds the title up for
# 4.5 s, so its last screen comes 4.5 s later than with sound off. Nothing is
# written on the terminal.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# Starts the game, answers $1 and sets TIEMPO to the seconds from the answer's
# Enter to the first screenshot that shows the title's last screen.
tiempo_del_titulo() {
    rm -f "$CARPETA"/quimpo-*.png "$CARPETA/stderr"
    ULTIMA_CAPTURA=-1
    arrancar_juego
    cp "$DATOS_JUEGO/tmsrmn.fon" "$CARPETA/"
    sleep 0.5
    xdotool type --window "$VENTANA" "$1"
    local t0 t
    t0=$(date +%s%N)
    xdotool key --window "$VENTANA" Return
    TIEMPO=
    # No screenshot while the melody plays: each holds the game up a moment.
    [ "$1" = 0 ] || sleep 4
    for _ in $(seq 150); do
        t=$(date +%s%N)
        captura
        if es_titulo; then
            TIEMPO=$(awk -v d=$((t - t0)) 'BEGIN { printf "%.2f", d / 1e9 }')
            break
        fi
        sleep 0.05
    done
    [ -n "$TIEMPO" ] || fallo "answer $1, audio driver $SDL_AUDIODRIVER: the title's last screen never came"
    cerrar_ventana
    esperar_fin 5
    [ "$ESTADO" = 0 ] || fallo "audio driver $SDL_AUDIODRIVER: exit status $ESTADO"
    # (SDL's disk driver announces itself there: that one is allowed)
    # (and a sanitizer build its report of the suppressed leaks of the system's libraries)
    sed -i -E '/^-+$|^Suppressions used:|^ *count +bytes +template|^ +[0-9]+ +[0-9]+ |^$/d' "$CARPETA/stderr"
    if [ "$SDL_AUDIODRIVER" != disk ] && [ -s "$CARPETA/stderr" ]; then fallo "audio driver $SDL_AUDIODRIVER: the game wrote on stderr"; fi
}

export SDL_AUDIODRIVER=dummy
tiempo_del_titulo 0
callado=$TIEMPO
echo "sound off: the title's last screen after $callado s"
export SDL_DISKAUDIOFILE="$CARPETA/sonido.raw"
for driver in disk alsa ninguno; do
    export SDL_AUDIODRIVER=$driver
    tiempo_del_titulo 1
    echo "sound on, audio driver '$driver': after $TIEMPO s"
    [ "$driver" != disk ] || con_disco=$TIEMPO
    awk -v a="$callado" -v b="$TIEMPO" -v c="$con_disco" -v d="$driver" 'BEGIN {
        m = b - a
        if (m < 4.2 || m > 4.9) { printf "FAIL: driver %s: the melody took %.2f s, not 4.5\n", d, m; exit 1 }
        if (b - c > 0.3 || c - b > 0.3) { printf "FAIL: driver %s: %.2f s against %.2f with a device\n", d, b, c; exit 1 }
    }'
done
[ -s "$SDL_DISKAUDIOFILE" ] || fallo "the disk driver recorded nothing"
echo ok
