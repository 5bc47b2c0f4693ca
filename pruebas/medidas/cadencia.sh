#!/usr/bin/env bash
# How evenly the window repaints: a row of it polled (XGetImage, as fast as it
# answers) through the first sweep of a match, where the face moves every
# pass; each change of the row is a new frame on screen. Prints frames a
# second and the spacing between frames (mean, standard deviation, 5th and
# 95th percentiles, extremes) at 100 %, 50 % and 200 % of the speed, with a
# sound device open. A measurement, run by hand:
#   bash pruebas/medidas/cadencia.sh [BUILD_FOLDER]      (default: build)
set -euo pipefail
source "$(dirname "$0")/comun.bash"
abrir_sonido
for v in 100 50 200; do
    echo "speed $v %: $(cadencia_a "$v")"
done
