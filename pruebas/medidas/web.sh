#!/usr/bin/env bash
# The browser version's figures beside the window version's, in one run (its
# own Xvfb for the window). Run by hand after both builds and the browser
# test's npm ci:
#   bash pruebas/medidas/web.sh [BUILD_FOLDER]      (default: build; the web
#   build is build-web/, or QUIMPO_WEB names its output folder)
# - the download: every file of the web folder, raw and gzip -9;
# - in headless Chromium (web.mjs): page open to the sound question, and the
#   CPU of all the browser's processes waiting at it and in a match's first
#   1.5 s; then at 1x, 4x and 6x CPU throttling (the DevTools protocol's):
#   the cold and the warm start (from the service worker's files), the CPU,
#   the pace of the program's sleeps and holes in the sound;
# - the window version, the same two CPU figures, measured the same way.
set -euo pipefail
source "$(dirname "$0")/comun.bash"
WEB=${QUIMPO_WEB:-$RAIZ/build-web/web}
[ -f "$WEB/quimpo.wasm" ] || { echo "no $WEB/quimpo.wasm: build the web version first" >&2; exit 1; }

echo "== the download ($WEB)"
total=0 total_gz=0
for f in "$WEB"/*; do
    raw=$(stat -c %s "$f") gz=$(gzip -9c "$f" | wc -c)
    total=$((total + raw)) total_gz=$((total_gz + gz))
    printf '%-22s %8d bytes, %7d gzip\n' "$(basename "$f")" "$raw" "$gz"
done
printf '%-22s %8d bytes, %7d gzip\n' "all" "$total" "$total_gz"

echo "== the browser (headless Chromium)"
node "$AQUI_MEDIDAS/web.mjs" "$WEB"

echo "== the window, in the same run"
cp "$DATOS_JUEGO/tmsrmn.fon" "$DATOS_JUEGO/leeme.doc" "$CARPETA/"
cpu() { cat /proc/"$PID_JUEGO"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
medir() {
    local ns0 t0 ns1 t1
    ns0=$(cpu) t0=$(date +%s%N)
    sleep "$1"
    ns1=$(cpu) t1=$(date +%s%N)
    awk -v c=$((ns1 - ns0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.2f %% of one core over %.1f s\n", 100 * c / t, t / 1e9 }'
}
arrancar_juego
sleep 1
echo "window CPU waiting at the question: $(medir 10)"
xdotool type --window "$VENTANA" 0
xdotool key --window "$VENTANA" Return
sleep 2.5
xdotool key --window "$VENTANA" space
sleep 0.5
xdotool mousemove --window "$VENTANA" 401 700
xdotool key --window "$VENTANA" space
sleep 0.2
echo "window CPU in a match's first sweep: $(medir 1.5)"
cerrar_ventana
esperar_fin 5
