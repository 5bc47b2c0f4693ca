#!/usr/bin/env bash
# Ending the game from the desktop: closing its window, Ctrl+C (SIGINT) and
# SIGTERM from the terminal each end it at once with status 0, whether it
# waits for a key or runs.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# $1: how; $2: a key sequence that brings the game to the moment to end it.
probar() {
    local como=$1 antes=$2 t0 ms
    arrancar_juego
    sleep 0.5
    if [ -n "$antes" ]; then xdotool type --window "$VENTANA" "$antes"; xdotool key --window "$VENTANA" Return; fi
    sleep 0.3
    t0=$(date +%s%N)
    case $como in
        ventana) cerrar_ventana ;;
        int) kill -INT "$PID_JUEGO" ;;
        term) kill -TERM "$PID_JUEGO" ;;
    esac
    esperar_fin 5
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    echo "$como (after '${antes}'): status $ESTADO in $ms ms"
    [ "$ESTADO" = 0 ] || fallo "$como: exit status $ESTADO"
    # Generous for loaded machines; it takes a few tens of ms.
    [ "$ms" -lt 1000 ] || fallo "$como: took $ms ms"
}

probar ventana ""   # at the sound question
probar int ""
probar term ""
probar ventana 0    # in the title sequence and after
probar int 0
probar term 0
echo ok
