#!/usr/bin/env bash
# A quick click in a real window: the button pressed and released back to
# back (one xdotool command, microseconds apart), so that no read of the game
# finds it down, still fires, and an aimed shot hits the face.
set -euo pipefail
source "$(dirname "$0")/comun.bash"


arrancar_juego
a_una_partida 401 700
# Nobody plays the first descent; the second starts at the top.
hasta 120 0.4 es_aviso || fallo "no notice of the first life"
tecla space
sleep 0.2
pantalla apuntar "$VENTANA" "$CARPETA" 1280 960 15 rapido >"$CARPETA/apuntar" ||
    { cat "$CARPETA/apuntar"; fallo "no hit with quick clicks"; }
cat "$CARPETA/apuntar"
ULTIMA_CAPTURA=$(($(ls "$CARPETA"/quimpo-*.png | wc -l) - 1))
captura
[ "$(texto 6 18 3)" = 015 ] || fallo "points $(texto 6 18 3) after the hit"
tiros=$(tail -1 "$CARPETA/apuntar")
[ "$(texto 6 52 3)" = "$(printf %03d "$tiros")" ] || fallo "shots $(texto 6 52 3), $tiros fired"
echo "quick clicks: a hit, $tiros fired, every one counted"
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
