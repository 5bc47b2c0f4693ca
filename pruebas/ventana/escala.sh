#!/usr/bin/env bash
# The window's options and settings in a real window: --escala N opens the
# window N times the screen; --escala entera scales by whole factors only, with
# black borders, the picture exactly the screen enlarged; the settings file
# gives the scale and the window's size, the command line wins over it, a bad
# line in it is a warning naming the line and the game starts; resizing the
# window and Alt+Enter are written to the file; --pantalla-completa starts in
# full screen. Ctrl+C in the window is a key of the game, not its end.
set -euo pipefail
source "$(dirname "$0")/comun.bash"
gestor_de_ventanas  # full screen is the window manager's business
AJUSTES=$XDG_CONFIG_HOME/quimpo/quimpo.conf
mkdir -p "$(dirname "$AJUSTES")"

geometria() { xdotool getwindowgeometry "$VENTANA" | awk '/Geometry/{print $2}'; }
ajuste() { sed -n "s/^$1 = //p" "$AJUSTES" 2>/dev/null; }
# Starts the game with these options and waits for the sound question.
arrancar() {
    arrancar_juego "$@"
    hasta 40 0.25 es_pregunta || fallo "no sound question"
}
cerrar() {
    cerrar_ventana
    esperar_fin 5
    [ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
}
# The window's picture is the last F12 (of the graphics mode) enlarged $1
# times at ($2, $3), and nothing is drawn around it.
imagen_entera() {
    local k=$1 x=$2 y=$3 w h
    w=$((640 * k)) h=$((480 * k))
    import -window "$VENTANA" "$CARPETA/ventana.png"
    convert "$CARPETA/ventana.png" -crop "${w}x${h}+$x+$y" +repage -sample 640x480 "$CARPETA/recorte.png"
    [ "$(diferencia "$CARPETA/recorte.png" "$FOTO")" = 0 ] ||
        fallo "the window's picture at ${w}x${h}+$x+$y is not the screen enlarged $k times"
    fuera=$(convert "$CARPETA/ventana.png" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
            -format '%[fx:maxima>0]' info:)
    [ "$fuera" = 0 ] || fallo "something is drawn around the picture enlarged $k times"
}

# ---- --escala 1, and a bad line of the file -----------------------------------
printf 'escala = 3\nvolumen = mucho\n' >"$AJUSTES"
arrancar --escala 1
[ "$(geometria)" = 640x480 ] || fallo "--escala 1 over escala = 3 gave $(geometria)"
grep -q "quimpo.conf:2: valor no válido para volumen" "$CARPETA/stderr" ||
    fallo "no warning naming line 2: $(cat "$CARPETA/stderr")"
cerrar
cmp -s "$AJUSTES" <(printf 'escala = 3\nvolumen = mucho\n') || fallo "the settings were written unasked"
echo "ok: --escala 1 wins over the file's escala = 3; its bad line named"

# ---- the file's scale -------------------------------------------------------------
printf 'escala = 1\n' >"$AJUSTES"
arrancar
[ "$(geometria)" = 640x480 ] || fallo "escala = 1 gave $(geometria)"
cerrar

# ---- whole factors with borders; the size is written ------------------------------
al_titulo() {
    xdotool type --window "$VENTANA" 0
    tecla Return
    hasta 60 0.3 es_titulo || fallo "no title"
}
rm -f "$AJUSTES"
arrancar --escala entera
al_titulo
xdotool windowsize "$VENTANA" 1500 1000
sleep 0.6
[ "$(geometria)" = 1500x1000 ] || fallo "resize gave $(geometria)"
# 2 x 640 x 480 in 1500 x 1000: 110 to each side, 20 above and below.
imagen_entera 2 110 20
xdotool windowsize "$VENTANA" 1300 1100
sleep 0.6
imagen_entera 2 10 70
xdotool windowsize "$VENTANA" 1000 900
sleep 0.6
imagen_entera 1 180 210
for _ in $(seq 30); do [ "$(ajuste medidas_ventana)" = 1000x900 ] && break; sleep 0.1; done
[ "$(ajuste medidas_ventana)" = 1000x900 ] || fallo "the window's size is not in the settings file"
[ "$(ajuste escala)" = ajustada ] || fallo "the file took --escala from the command line: $(ajuste escala)"
cerrar
arrancar
[ "$(geometria)" = 1000x900 ] || fallo "the window did not open at its last size: $(geometria)"
echo "ok: whole factors with borders, the window's size kept"

# ---- Ctrl+C is a key; Alt+Enter is written -----------------------------------------
al_titulo
tecla ctrl+c
hasta 20 0.3 es_leeme || fallo "Ctrl+C did not go on from the title as a key"
kill -0 "$PID_JUEGO" || fallo "Ctrl+C in the window ended the game"
tecla alt+Return
sleep 0.8
[ "$(geometria)" = 1600x1200 ] || fallo "Alt+Enter gave $(geometria), not full screen"
for _ in $(seq 30); do [ "$(ajuste pantalla_completa)" = si ] && break; sleep 0.1; done
[ "$(ajuste pantalla_completa)" = si ] || fallo "full screen is not in the settings file"
cerrar
arrancar --ventana
[ "$(geometria)" = 1000x900 ] || fallo "--ventana over pantalla_completa = si gave $(geometria)"
cerrar
arrancar
[ "$(geometria)" = 1600x1200 ] || fallo "pantalla_completa = si gave $(geometria)"
cerrar
echo "ok: Ctrl+C reached the game as a key; full screen kept, --ventana over it"
echo ok
