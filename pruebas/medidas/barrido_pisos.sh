#!/usr/bin/env bash
# The sweep's CPU beside its floors, in one run: the first sweep of a match
# in the game's window (of each build given: the second, say, the code
# before a change), the bare SDL program (piso_sdl.cpp), the bare Xlib one
# (piso_x11.cpp, MIT-SHM) and the PC emulator's frame of the sweep
# (ancla_marco.asm); as cifras.sh measures them, the figures and their
# ratios. Run by hand on Release builds:
#   bash pruebas/medidas/barrido_pisos.sh [BUILD_FOLDER [OTHER_BUILD_FOLDER]]
# RONDAS=n sets how many runs each figure takes the median of (default 3).
set -euo pipefail
source "$(dirname "$0")/../../herramientas/paquetes.sh"
[ -n "${QUIMPO_EN_XVFB:-}" ] || instalar_paquetes "${PAQUETES_MEDIDAS[@]}"
# The second build rides along in the environment into the display's run
# (comun.bash runs this script again, with arguments of its own).
if [ -z "${QUIMPO_EN_XVFB:-}${QUIMPO_AISLADA:-}" ]; then
    QUIMPO_OTRA=${2:+$(cd "$2" && pwd)}
    export QUIMPO_OTRA
fi
source "$(dirname "$0")/comun.bash"
preparar_rondas
construir_pisos
barrido() { # key, build folder
    local bin=$BIN
    BIN=$2
    arrancar_juego
    BIN=$bin
    sleep 1
    hasta_la_partida 401 700
    medir_como "$1" $X barridos "$PID_JUEGO" "$VENTANA"
    cerrar_ventana
    esperar_fin 5
}
for ronda in $(seq "$RONDAS"); do
    echo "== round $ronda of $RONDAS" >&2
    barrido barrido "$BIN"
    [ -z "$QUIMPO_OTRA" ] || barrido otra "$QUIMPO_OTRA"
    piso piso_sdl piso_sdl
    piso piso_x11 piso_x11
    medir_como ancla ancla ancla_marco 5
done
cerrar_sonido
r() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f×", a / b; else print "—" }'; }
echo "Median of $RONDAS runs; CPU in percent of one core, wake-ups a second."
echo
echo "| the first sweep of a match | CPU | wake-ups | to the bare Xlib | to the bare SDL | to the PC emulator |"
echo "|---|---|---|---|---|---|"
for k in barrido ${QUIMPO_OTRA:+otra}; do
    printf '| %s | %s %% | %s | %s | %s | %s |\n' "$([ "$k" = barrido ] && echo "$BIN" || echo "$QUIMPO_OTRA")" \
        "$(m $k.cpu)" "$(m $k.des)" "$(r "$(m $k.cpu)" "$(m piso_x11.cpu)")" \
        "$(r "$(m $k.cpu)" "$(m piso_sdl.cpu)")" "$(r "$(m $k.cpu)" "$(m ancla.cpu)")"
done
printf '| bare Xlib (MIT-SHM) | %s %% | %s | | | |\n' "$(m piso_x11.cpu)" "$(m piso_x11.des)"
printf '| bare SDL | %s %% | %s | | | |\n' "$(m piso_sdl.cpu)" "$(m piso_sdl.des)"
printf '| PC emulator, the same frame | %s %% | %s | | | |\n' "$(m ancla.cpu)" "$(m ancla.des)"
