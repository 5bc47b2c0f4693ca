#!/usr/bin/env bash
# Prepares the player's game folder from a ready game folder and starts the
# game there: the data files are refreshed, and marcador.dat is made with the
# reset utility only when it is missing (never over the champions).
# Usage: preparar_carpeta.sh CARPETA_DEL_JUEGO [arguments for the game]
set -euo pipefail
origen=$(cd "$1" && pwd)
shift
destino="${XDG_DATA_HOME:-$HOME/.local/share}/quimpo"
mkdir -p "$destino"
for f in "$origen"/leeme.doc "$origen"/*.fon "$origen"/*.txt; do
    [ -e "$f" ] && cp -f "$f" "$destino"/
done
cd "$destino"
if [ ! -e marcador.dat ] && [ -x "$origen/quimpocero" ]; then
    "$origen/quimpocero"
fi
exec "$origen/quimpo" "$@"
