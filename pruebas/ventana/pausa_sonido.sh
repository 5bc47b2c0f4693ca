#!/usr/bin/env bash
# A tune paused in the middle: the title's credit melody with sound on,
# paused three times for a second, recorded by SDL's disk audio driver and
# measured. Each pause is a second of pure silence; a note cut by a pause
# takes up again after it at its pitch, and its two parts last together the
# note's 150 ms; every note is as unpaused, as sonido.sh measures them (a
# late host wake under load may stretch a note to 175 ms; the median note
# holds 150 ms). A note that started over after the pause, or lost its rest,
# would be 120 ms long or short.
set -euo pipefail
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/comun.bash"
export SDL_DISKAUDIOFILE="$CARPETA/sonido.raw"

arrancar_juego
sleep 0.5
xdotool type --window "$VENTANA" 1
tecla Return
# The melody takes 4.5 s from about the answer on.
for espera in 1.0 1.2 1.2; do
    sleep "$espera"
    tecla F10
    sleep 1
    tecla F10
done
sleep 5
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
[ -s "$SDL_DISKAUDIOFILE" ] || fallo "the disk audio driver wrote nothing"

python3 "$AQUI/tonos.py" "$SDL_DISKAUDIOFILE" >"$CARPETA/tonos.txt"
python3 - "$CARPETA/tonos.txt" "$AQUI" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from tonos import comprobar_melodia
tonos = [list(map(float, l.split())) for l in open(sys.argv[1])]
mal = []
# The pauses: the gaps of about a second. A tone on each side of one at the
# same pitch is a note cut in two: one tone again, its parts added up.
pausas, cortadas, juntos = [], 0, []
fin = None  # where the last tone heard ended
for t in tonos:
    if fin is not None:
        hueco = t[0] - fin
        if hueco > 500:
            pausas.append(hueco)
            inicio, largo, hz = juntos[-1]
            # A part of a few ms tells its pitch less closely (to about 1 %),
            # one shorter than three periods hardly at all (a piece of two
            # edges is off by a few %, one of less than a period by any
            # amount): such a piece takes the other part's pitch. Its periods
            # are counted at the longer part's pitch.
            hz_larga = hz if largo >= t[1] else t[2]
            corta = min(largo, t[1]) * hz_larga < 3000
            if 0 in (t[2], hz) or corta or abs(t[2] - hz) <= max(1, hz / 100):
                print(f"a note of {hz:.2f} Hz cut by a pause of {hueco:.1f} ms:"
                      f" {largo:.2f} ms before it, {t[1]:.2f} ms after")
                juntos[-1] = [inicio, largo + t[1], hz_larga]
                cortadas += 1
                fin = t[0] + t[1]
                continue
            print(f"a pause of {hueco:.1f} ms between two notes")
        elif hueco > 1:
            mal.append(f"{hueco:.2f} ms of silence at {t[0]:.2f} ms")
    juntos.append(t)
    fin = t[0] + t[1]
if len(pausas) != 3 or any(not 900 <= p <= 1300 for p in pausas):
    mal.append(f"the pauses' silences: {['%.1f' % p for p in pausas]} ms, not three of a second")
if cortadas == 0:
    mal.append("no pause fell inside a note")
comprobar_melodia(juntos, mal)
if mal:
    sys.exit("FAIL: " + ", ".join(mal))
PY
echo ok
