#!/usr/bin/env bash
# Sound in a real window: the title's credit melody with sound on, recorded by
# SDL's disk audio driver and measured to the sample. Each of its 30 notes lies
# within 1 Hz of 1193180 / divisor of its letter and the notes follow each
# other without silence between them (the game draws one character of the
# credit between two notes, which takes well under a millisecond). A note is
# held by reading the clock until 150 ms have gone by: the median note lasts
# 150 ms +- 0.5 ms, and none less than 148 ms. A busy host (the tests run
# side by side) may wake the game late at a note's end, which stretches that
# one note by the delay: one may run up to 175 ms. F12 pressed at the sound
# question does not disturb the answer.
set -euo pipefail
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/comun.bash"
export SDL_DISKAUDIOFILE="$CARPETA/sonido.raw"

arrancar_juego
sleep 0.5
captura
captura
xdotool type --window "$VENTANA" 1
xdotool key --window "$VENTANA" Return
# The melody takes 4.5 s; the slide and the title follow.
sleep 8
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
[ -s "$SDL_DISKAUDIOFILE" ] || fallo "the disk audio driver wrote nothing"
sox -t raw -r 48000 -e signed -b 16 -c 1 "$SDL_DISKAUDIOFILE" "$CARPETA/sonido.wav"
sox "$CARPETA/sonido.wav" -n stat 2>&1 | grep -E 'Length|Maximum amplitude' || true

# The finder first, on recordings whose every tone is known.
python3 "$AQUI/tonos.py" --probar || fallo "the tone finder itself is wrong"
python3 "$AQUI/tonos.py" "$SDL_DISKAUDIOFILE" >"$CARPETA/tonos.txt"
n=$(wc -l <"$CARPETA/tonos.txt")
if [ "$n" = 0 ]; then
    fallo "no sound at all: is the speaker (timer channel 2, port 61h) emulated yet?"
fi
python3 - "$CARPETA/tonos.txt" "$AQUI" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from tonos import comprobar_melodia
tonos = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
mal = []
fin_anterior = None
for i, (inicio, largo, hz) in enumerate(tonos):
    if fin_anterior is not None and inicio - fin_anterior > 1:
        mal.append(f"{inicio - fin_anterior:.2f} ms of silence before tone {i}")
    fin_anterior = inicio + largo
comprobar_melodia(tonos, mal)
if mal:
    sys.exit("FAIL: " + ", ".join(mal))
PY
echo ok
