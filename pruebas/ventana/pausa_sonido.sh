#!/usr/bin/env bash
# A tune paused in the middle: the title's credit melody with sound on,
# paused three times for a second, recorded by SDL's disk audio driver, with
# the game's log of what its synthesizer got (QUIMPO_REGISTRO_SONIDO). The
# device got exactly the synthesizer's stream of the speaker changes, pauses
# and resumptions of the log, sample for sample; each pause is one silence in
# it, as long as the pause to a sample, at least one inside a note, and the
# stream has no other silence than the gaps between notes that the log's times
# hold (a busy host); the notes are the melody's as sonido.sh checks them, a
# note cut by a pause lasting its 150 ms of machine time, the pause left out
# (registro_sonido.py).
set -euo pipefail
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/comun.bash"
export SDL_DISKAUDIOFILE="$CARPETA/sonido.raw" QUIMPO_REGISTRO_SONIDO="$CARPETA/sonido.log"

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
"$CONSTRUCCION/pruebas/rehacer_sonido" "$QUIMPO_REGISTRO_SONIDO" "$CARPETA/rehecho.raw" ||
    fallo "the stream could not be made again from the game's log"
python3 "$AQUI/registro_sonido.py" "$QUIMPO_REGISTRO_SONIDO" "$SDL_DISKAUDIOFILE" "$CARPETA/rehecho.raw" pausas ||
    fallo "the paused melody's sound is wrong"
echo ok
