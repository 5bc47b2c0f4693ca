#!/usr/bin/env bash
# On a display of 16 bits a pixel the window still shows the picture: the
# sound question's text is on the window itself, not only in video memory.
set -euo pipefail
export QUIMPO_PROFUNDIDAD=16
source "$(dirname "$0")/comun.bash"

arrancar_juego
visto=
for _ in $(seq 40); do
    import -window "$VENTANA" "$CARPETA/ventana.png"
    # The question's grey letters: many pixels that are neither black nor bars.
    claros=$(convert "$CARPETA/ventana.png" -colorspace gray -threshold 50% -format '%[fx:int(mean*w*h)]' info:)
    if [ "$claros" -gt 2000 ]; then visto=$claros; break; fi
    sleep 0.25
done
[ -n "$visto" ] || fallo "the 16-bit window shows no text (last count: ${claros:-none})"
echo "light pixels on the 16-bit window: $visto"
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
echo ok
