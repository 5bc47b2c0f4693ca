#!/usr/bin/env bash
# Without a display the game cannot open its window: it says so in one line
# on stderr and ends with status 1 (no hang, nothing on stdout).
set -euo pipefail
BIN=$(cd "$1" && pwd)
CARPETA=$(mktemp -d)
trap 'rm -rf "$CARPETA"' EXIT
cd "$CARPETA"
estado=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    timeout 20 "$BIN/quimpo" </dev/null >salida 2>errores || estado=$?
echo "status $estado; stderr:"; cat errores
[ "$estado" = 1 ] || { echo "FAIL: exit status $estado, not 1"; exit 1; }
[ "$(wc -l <errores)" = 1 ] || { echo "FAIL: stderr is not one line"; exit 1; }
[ ! -s salida ] || { echo "FAIL: something on stdout"; exit 1; }
[ -z "$(ls quimpo-*.png 2>/dev/null)" ] || { echo "FAIL: files written"; exit 1; }
echo ok
