#!/usr/bin/env bash
# The game's figures in a real window (its own Xvfb), measured from outside
# with public tools: /proc, xdotool, python3 with libX11. Run by hand:
#   bash pruebas/medidas/medir.sh [BUILD_FOLDER]      (default: build)
# Build with -DCMAKE_BUILD_TYPE=Release for figures worth quoting.
#
# - Start-up: from the process's start to its window being mapped and to the
#   first frame that shows the sound question's text, the window's pixels
#   polled every 0.5 ms through XGetImage (resolution about 1 ms); 5 runs.
# - CPU at the sound question: the scheduler's time of all the game's threads
#   (/proc/PID/task/*/schedstat, in ns) over 10 s of waiting.
# - The first descent of a match at the default speed: the face followed on
#   the window's picture (XGetImage of the rows where its head passes, every
#   3 ms; no F12, which would hold the game up); passes per second of each of
#   the seven visible sweeps (the x's slope over the step), their spread, the
#   game's CPU over the first sweep, and its memory (VmRSS, VmHWM).
set -euo pipefail
source "$(dirname "$0")/comun.bash"
cp "$DATOS_JUEGO/tmsrmn.fon" "$DATOS_JUEGO/leeme.doc" "$CARPETA/"
X="python3 $AQUI_MEDIDAS/ventana_x.py"

echo "== start-up (ms from the process's start: window mapped, question shown)"
for _ in 1 2 3 4 5; do $X arranque "$BIN/quimpo" "$CARPETA"; done | tee "$CARPETA/arranque"
awk '{ print $2 }' "$CARPETA/arranque" | sort -n | awk '{ v[NR] = $1 } END {
    printf "question shown: median %.1f ms, worst %.1f ms\n", v[int((NR + 1) / 2)], v[NR] }'

echo "== CPU while waiting at the sound question"
arrancar_juego
sleep 1
ns0=$(cat /proc/"$PID_JUEGO"/task/*/schedstat | awk '{ s += $1 } END { print s }')
t0=$(date +%s%N)
sleep 10
ns1=$(cat /proc/"$PID_JUEGO"/task/*/schedstat | awk '{ s += $1 } END { print s }')
t1=$(date +%s%N)
awk -v c=$((ns1 - ns0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f %% of one core over %.1f s\n", 100 * c / t, t / 1e9 }'
grep -E 'VmRSS|VmHWM' /proc/"$PID_JUEGO"/status | tr -s ' \t' ' ' | paste -sd, | sed 's/^/memory at the question: /'

echo "== the first descent of a match, default speed"
xdotool type --window "$VENTANA" 0
xdotool key --window "$VENTANA" Return
sleep 2.5  # the title sequence with sound off
xdotool key --window "$VENTANA" space
sleep 0.5  # the read-me
xdotool mousemove --window "$VENTANA" 401 700
xdotool key --window "$VENTANA" space
$X barridos "$PID_JUEGO" "$VENTANA"
cerrar_ventana
esperar_fin 5
