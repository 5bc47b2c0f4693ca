#!/usr/bin/env bash
# Closing the window wherever the game is: in the middle of a match, in a tune
# with sound on, at a key wait and at the name entry. Each time the game ends
# with status 0 within 100 ms of the close request and marcador.dat is left
# byte for byte as it was. F12 at a key wait is not the key.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# A sanitizer build spends its exit looking for leaks.
LIMITE_MS=100
if grep -q '^QUIMPO_SANITIZE:BOOL=ON' "$CONSTRUCCION/CMakeCache.txt" 2>/dev/null; then LIMITE_MS=1000; fi

es_titulo() { [ "$(tam)" = 640x480 ] && [ "$(texto 18 17 9)" = TIROMETRO ]; }

# Starts the game in the player's folder and answers the sound question.
empezar() {
    arrancar_como_jugador
    cp "$JUEGO/marcador.dat" "$CARPETA/antes.dat"
    sleep 0.5
    xdotool type --window "$VENTANA" "$1"
    tecla Return
}
# To the first match.
al_partido() {
    hasta 60 0.3 es_titulo || fallo "no title"
    tecla space
    hasta 20 0.3 es_leeme || fallo "no read-me"
    tecla space
}
# Closes the window and checks the end.
cerrar() {
    local donde=$1 t0 ms
    cerrar_ventana
    t0=$(date +%s%N)
    esperar_fin 5
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    echo "closed $donde: status $ESTADO after $ms ms"
    [ "$ESTADO" = 0 ] || fallo "closed $donde: exit status $ESTADO"
    [ "$ms" -le "$LIMITE_MS" ] || fallo "closed $donde: took $ms ms"
    cmp -s "$CARPETA/antes.dat" "$JUEGO/marcador.dat" || fallo "closed $donde: marcador.dat changed"
}

# In the middle of a match.
empezar 0
al_partido
sleep 1
captura
[ "$(tam)" = 640x480 ] && [ "$(texto 6 7 6)" = PUNTOS ] || fallo "no match running"
cerrar "in a match"

# In the title's melody, with sound on (SDL's disk driver for a device).
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$CARPETA/sonido.raw"
empezar 1
sleep 1.5
cerrar "in the title's melody"
[ -s "$SDL_DISKAUDIOFILE" ] || fallo "nothing was playing"
export SDL_AUDIODRIVER=dummy

# At a key wait: the title's last screen. F12 there is not the key.
empezar 0
hasta 60 0.3 es_titulo || fallo "no title"
titulo=$FOTO
sleep 0.3
captura
sleep 0.3
captura
[ "$(diferencia "$titulo" "$FOTO")" = 0 ] || fallo "F12 at the title's key wait counted as the key"
cerrar "at the title's key wait"

# At the name entry, a name half typed. The match runs without a speed limit.
export QUIMPO_VELOCIDAD=0
empezar 0
al_partido
es_nombre() { [ "$(tam)" = 640x480 ] && [ "$(pixel 101 101)" = 0000AA ] && [ "$(pixel 115 115)" = FFFFFF ]; }
for _ in $(seq 100); do
    captura
    es_nombre && break
    if [ "$(tam)" = 640x480 ]; then tecla space; fi  # the notices and the verdict
    sleep 0.2
done
es_nombre || fallo "no name entry"
xdotool type --window "$VENTANA" pe
sleep 0.3
captura
[ "$(texto 14 20 2)" = pe ] || fallo "the name typed is not echoed"
cerrar "at the name entry"
unset QUIMPO_VELOCIDAD
echo ok
