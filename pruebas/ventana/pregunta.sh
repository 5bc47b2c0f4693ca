#!/usr/bin/env bash
# The game in a real window at its first screen: the sound question, seen in
# an F12 screenshot that is the emulated screen exactly; F12 never reaches the
# game; the answer typed; closing the window ends the game with status 0.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

DORADA="$FUENTE/pruebas/esperado/pregunta.png"
arrancar_juego

# The question is on the screen once the game waits for the answer: take
# screenshots until one shows it.
es_la_pregunta() {
    local foto=$1
    [ "$(identify -format '%wx%h' "$foto")" = 640x400 ] || return 1
    if [ -f "$DORADA" ]; then
        [ "$(diferencia "$foto" "$DORADA")" = 0 ]
    else
        # Without the golden screen: at least something grey on black.
        [ "$(convert "$foto" -format '%[fx:maxima>0]' info:)" = 1 ]
    fi
}
vista=
for _ in $(seq 40); do
    captura
    vista=$FOTO
    es_la_pregunta "$vista" && break
    vista=
    sleep 0.25
done
[ -n "$vista" ] || fallo "no screenshot showed the sound question (last: $(identify "$CARPETA"/quimpo-*.png | tail -1))"
[ -f "$DORADA" ] || echo "note: $DORADA does not exist yet; compared size and content only"

# F12 is the window's key: a second screenshot shows the same screen (no echo
# of a stray key at the question).
captura
[ "$(diferencia "$vista" "$FOTO")" = 0 ] || fallo "the screen changed after F12"

# The answer: 0 (silent) and Enter; the title sequence follows in mode 18.
xdotool type --window "$VENTANA" 0
xdotool key --window "$VENTANA" Return
titulo=
for _ in $(seq 40); do
    captura
    if [ "$(identify -format '%wx%h' "$FOTO")" = 640x480 ]; then titulo=$FOTO; break; fi
    sleep 0.25
done
[ -n "$titulo" ] || fallo "the answer did not start the title sequence"

cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "closing the window gave exit status $ESTADO"
echo "ok: question seen, answered, window closed with status 0"
