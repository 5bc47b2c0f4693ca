#!/usr/bin/env bash
# A storm on the window under a window manager: a few hundred unmaps, maps,
# resizes and full-screen toggles, close together, while the title plays. The
# display server answers some of SDL's requests about a window that has just
# gone with an error; the game must log it and go on, then still answer F12
# and close as usual. Beyond a file-size limit its writes must fail, not kill
# it.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

gestor_de_ventanas
arrancar_juego
sleep 0.5
# The game ignores the file-size signal (25, SIGXFSZ).
ignoradas=$(awk '/^SigIgn:/{print $2}' "/proc/$PID_JUEGO/status")
(( (16#$ignoradas >> 24) & 1 )) || fallo "SIGXFSZ is not ignored (SigIgn $ignoradas)"

xdotool type --window "$VENTANA" 0
xdotool key --window "$VENTANA" Return

RANDOM=12  # the same storm every run
acciones=400
for ((n = 0; n < acciones; n++)); do
    case $((RANDOM % 5)) in
        0) xdotool windowunmap "$VENTANA" 2>/dev/null || true ;;
        1) xdotool windowmap "$VENTANA" 2>/dev/null || true ;;
        2) xdotool windowsize "$VENTANA" $((200 + RANDOM % 1200)) $((150 + RANDOM % 900)) 2>/dev/null || true ;;
        3) xdotool key --window "$VENTANA" alt+Return 2>/dev/null || true ;;
        4) xdotool windowunmap "$VENTANA" windowmap "$VENTANA" 2>/dev/null || true ;;
    esac
    kill -0 "$PID_JUEGO" 2>/dev/null || fallo "the game ended after $n actions of the storm"
done
sleep 0.5
kill -0 "$PID_JUEGO" 2>/dev/null || fallo "the game ended after the storm"

# Still itself: shown again, it answers F12 with a whole screen, and closes.
xdotool windowmap "$VENTANA" 2>/dev/null || true
sleep 0.3
captura
# (The title, or the read-me after it in text mode, by then.)
case "$(tam)" in 640x480 | 640x400) ;; *) fallo "after the storm F12 gave $(tam)" ;; esac
cerrar_ventana
esperar_fin 10
[ "$ESTADO" = 0 ] || fallo "the game ended with $ESTADO after the storm"
echo "ok: $acciones actions of the storm, $(grep -c 'error de X' "$CARPETA/stderr" || true) X errors logged"
