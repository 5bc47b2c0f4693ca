#!/usr/bin/env bash
# Prepares the player's game folder and starts the game there: the data files
# (the read-me, the fonts and their licence) are refreshed, and marcador.dat is
# made with the reset utility only when it is missing (never over the
# champions). The game looks its files up by plain names, so it runs with that
# folder as its current directory.
#
# From the source tree (./jugar):
#   preparar_carpeta.sh PROGRAMS_FOLDER DATA_FOLDER [arguments for the game]
# Installed as the launcher, the installation writes the two folders below and
# every argument goes to the game, but for --vaciar-campeones.
set -euo pipefail
programas=''
datos=''
if [ -z "$programas" ]; then
    if [ $# -lt 2 ]; then
        echo "usage: $0 PROGRAMS_FOLDER DATA_FOLDER [arguments for the game]" >&2
        exit 2
    fi
    programas=$(cd "$1" && pwd)
    datos=$(cd "$2" && pwd)
    shift 2
fi

destino="${XDG_DATA_HOME:-$HOME/.local/share}/quimpo"
mkdir -p "$destino"
for f in "$datos"/leeme.doc "$datos"/*.fon "$datos"/*-licencia.txt; do
    if [ -f "$f" ]; then cp -f "$f" "$destino"/; fi
done
cd "$destino"
# --vaciar-campeones [--si]: empties the champions table of this folder
# instead of playing (at a terminal the reset utility asks first).
if [ "${1:-}" = --vaciar-campeones ]; then
    shift
    exec "$programas/quimpocero" "$@"
fi
if [ ! -e marcador.dat ] && [ -x "$programas/quimpocero" ]; then
    "$programas/quimpocero" --si
fi
exec "$programas/quimpo" "$@"
