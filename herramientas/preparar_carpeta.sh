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

# The folder for the player's data: $XDG_DATA_HOME, or ~/.local/share when it
# is unset, empty or relative (the XDG rules ignore a relative one).
base=${XDG_DATA_HOME:-}
if [[ "$base" != /* ]]; then
    if [[ "${HOME:-}" != /* ]]; then
        echo "quimpo: no folder for the game's data: neither XDG_DATA_HOME nor HOME is set to a full path" >&2
        exit 1
    fi
    base=$HOME/.local/share
fi
destino=$base/quimpo
mkdir -p -- "$destino"
cd -- "$destino"

# The data files are refreshed: each one written beside and renamed into
# place, so that a link of the same name is replaced, never written through.
# A folder that cannot take them (read-only, say) still runs the game with
# what it has.
refrescados=1
for f in "$datos"/leeme.doc "$datos"/*.fon "$datos"/*-licencia.txt; do
    [ -f "$f" ] || continue
    nombre=$(basename -- "$f")
    nuevo=".$nombre.nuevo-$$"
    if ! { cp -- "$f" "$nuevo" && mv -fT -- "$nuevo" "$nombre"; } 2>/dev/null; then
        rm -f -- "$nuevo" 2>/dev/null || true
        refrescados=0
    fi
done
if [ "$refrescados" = 0 ]; then
    echo "quimpo: the data files could not be refreshed in $destino; the game starts with what is there" >&2
fi

# --vaciar-campeones [--si]: empties the champions table of this folder
# instead of playing (at a terminal the reset utility asks first).
if [ "${1:-}" = --vaciar-campeones ]; then
    shift
    exec "$programas/quimpocero" "$@"
fi

# The table of champions, when there is none by that name in any case of its
# letters (the game finds MARCADOR.DAT as marcador.dat).
hay_tabla=0
for f in * .*; do
    if [ -e "$f" ] || [ -L "$f" ]; then
        [ "${f,,}" = marcador.dat ] && hay_tabla=1
    fi
done
if [ "$hay_tabla" = 0 ] && [ -x "$programas/quimpocero" ]; then
    "$programas/quimpocero" --si || true
fi
exec "$programas/quimpo" "$@"
