#!/usr/bin/env bash
# From a pointer move to the frame that shows the cannon at its new place, as
# cifras.sh measures it, alone: RONDAS runs (default 3) of twenty moves, each
# at a random moment of the frame, with a sound device open. Prints each
# run's lines, then the median and the worst of all the moves. A
# measurement, run by hand:
#   bash pruebas/medidas/puntero.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
source "$(dirname "$0")/comun.bash"
abrir_sonido
todas="$CARPETA/demoras"
: >"$todas"
for _ in $(seq "${RONDAS:-3}"); do
    puntero_en_partida >"$CARPETA/puntero"
    cat "$CARPETA/puntero"
    sed -nE 's/^delays \(ms\): //p' "$CARPETA/puntero" | tr ' ' '\n' >>"$todas"
done
echo "all $(wc -l <"$todas") moves: median $(mediana <"$todas") ms, worst $(sort -g "$todas" | tail -1) ms"
