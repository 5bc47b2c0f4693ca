#!/usr/bin/env bash
# Ending the game from the desktop: closing its window, Ctrl+C (SIGINT) and
# SIGTERM from the terminal each end it at once with status 0, whether it
# waits for a key or runs; the recording of such a run replays to where it
# ended, with its status, and ends.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# $1: how; $2: a key sequence that brings the game to the moment to end it;
# $3: "ventana" to replay the run in a window too.
probar() {
    local como=$1 antes=$2 t0 ms
    set -- "$1" "$2" "${3:-}"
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
    # The run's recording replays to where it was closed, with its status,
    # with no window (from another folder) and, once, in a window.
    local rc=0
    (cd / && exec timeout 20 "$BIN/quimpo" --reproducir "$CARPETA/ultima.qgr" --sin-ventana >"$CARPETA/salida" 2>"$CARPETA/errores") || rc=$?
    [ "$rc" = 0 ] || fallo "$como: the headless replay ended with status $rc: $(cat "$CARPETA/errores")"
    [ "$(tail -1 "$CARPETA/salida")" = "estado de salida 0" ] || fallo "$como: the headless replay printed $(cat "$CARPETA/salida")"
    if [ "$3" = ventana ]; then
        rc=0
        (cd "$CARPETA" && exec timeout 20 "$BIN/quimpo" --reproducir ultima.qgr 2>"$CARPETA/errores") || rc=$?
        [ "$rc" = 0 ] || fallo "$como: the replay in a window ended with status $rc: $(cat "$CARPETA/errores")"
    fi
}

probar ventana "" ventana  # at the sound question
probar int ""
probar term ""
probar ventana 0    # in the title sequence and after
probar int 0
probar term 0 ventana
echo ok
