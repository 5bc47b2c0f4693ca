#!/usr/bin/env bash
# Sound in a real window: the title's credit melody with sound on, recorded by
# SDL's disk audio driver, and the game's log of what its synthesizer got
# (QUIMPO_REGISTRO_SONIDO). The device got exactly the synthesizer's stream of
# the speaker changes that the machine made, at the host times its callbacks
# came, sample for sample; those changes are the melody's 30 notes, each at
# 1193180 / divisor of its letter, straight after each other (the game draws
# one character of the credit between two notes, which takes well under a
# millisecond), and the stream has no sample of silence between them that the
# machine's times do not hold. A note is held by reading the clock until
# 150 ms have gone by: the median note lasts 150 ms +- 0.5 ms, and none less
# than 148 ms; a busy host may wake the game late at a note's end, which
# stretches that one note by the delay, up to 175 ms, or run the drawing
# between two notes late, which starts the next a tick or more later, up to
# 25 ms, a silence as long in the stream (registro_sonido.py). F12 pressed at
# the sound question does not disturb the answer.
set -euo pipefail
export SDL_AUDIODRIVER=disk
source "$(dirname "$0")/comun.bash"
export SDL_DISKAUDIOFILE="$CARPETA/sonido.raw" QUIMPO_REGISTRO_SONIDO="$CARPETA/sonido.log"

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
"$CONSTRUCCION/pruebas/rehacer_sonido" "$QUIMPO_REGISTRO_SONIDO" "$CARPETA/rehecho.raw" ||
    fallo "the stream could not be made again from the game's log"
python3 "$AQUI/registro_sonido.py" "$QUIMPO_REGISTRO_SONIDO" "$SDL_DISKAUDIOFILE" "$CARPETA/rehecho.raw" melodia ||
    fallo "the melody's sound is wrong"
echo ok
