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
python3 - "$CARPETA/tonos.txt" <<'PY'
import statistics
import sys
notas = "asddasddasdgfdssdffgfddfdssdsa"
hz_de = {"a": 523, "s": 587, "d": 659, "f": 698, "g": 784, "h": 880}
tonos = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
mal = []
largos = []  # of each note, a tone of two notes counting as two halves
i = 0
fin_anterior = None
for inicio, largo, hz in tonos:
    if fin_anterior is not None and inicio - fin_anterior > 1:
        mal.append(f"{inicio - fin_anterior:.2f} ms of silence before note {i}")
    fin_anterior = inicio + largo
    if i >= len(notas):
        mal.append(f"a tone more at {inicio:.2f} ms")
        break
    nota = notas[i]
    # Two notes of one pitch whose gap is shorter than a sample sound as one
    # tone of twice the length.
    juntas = 2 if (i + 1 < len(notas) and notas[i + 1] == nota
                   and -4 <= largo - 300 <= 50) else 1
    esperado = 1193180 / (1193180 // hz_de[nota])
    ok = abs(hz - esperado) <= 1 and -2 * juntas <= largo - 150 * juntas <= 25 * juntas
    largos += [largo / juntas] * juntas
    print(f"{i:2} {nota * juntas:2} start {inicio:8.2f} ms  {largo:7.2f} ms  {hz:7.2f} Hz"
          f" (want {esperado:.2f})" + ("" if ok else "  <-- wrong"))
    if not ok:
        mal.append(f"note {i}")
    i += juntas
if i < len(notas):
    mal.append(f"{len(notas) - i} notes missing")
if largos and abs(statistics.median(largos) - 150) > 0.5:
    mal.append(f"the median note lasts {statistics.median(largos):.2f} ms")
if mal:
    sys.exit("FAIL: " + ", ".join(mal))
PY
echo ok
