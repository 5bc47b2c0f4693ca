#!/usr/bin/env bash
# The player's commands: prepares the player's game folder and starts the game
# there: the data files (the read-me, the fonts and their licence) are
# refreshed, and marcador.dat is made with the reset utility only when it is
# missing (never over the champions). The game looks its files up by plain
# names, so it runs with that folder as its current directory.
#
# The command line is checked first by the program itself (its first option
# --solo-comprobar): a mistake is refused, and --help and --version are
# answered, before the game folder is touched. The program gives the options
# back with the files' paths made whole, so that a file named on the command
# line is the one the player meant, from where the command was started.
#
# From the source tree (./jugar):
#   preparar_carpeta.sh PROGRAMS_FOLDER DATA_FOLDER [arguments for the game]
# Installed, the installation fills in the two folders and the program below:
# PREFIX/bin/quimpo (and quimpo-jugar, a link to it) starts the game, every
# argument going to the game but --vaciar-campeones; PREFIX/bin/quimpocero
# runs the reset utility on the game folder's table.
set -euo pipefail
programas=''
datos=''
programa=quimpo
nombre=$(basename -- "$0")
if [ -z "$programas" ]; then
    if [ $# -lt 2 ]; then
        echo "uso: $0 CARPETA_DE_PROGRAMAS CARPETA_DE_DATOS [argumentos del juego]" >&2
        exit 2
    fi
    programas=$(cd "$1" && pwd)
    datos=$(cd "$2" && pwd)
    shift 2
    nombre=./jugar
fi

# --vaciar-campeones [--si]: empties the champions table of the game folder
# instead of playing (at a terminal the reset utility asks first).
if [ "$programa" = quimpo ] && [ "${1:-}" = --vaciar-campeones ]; then
    programa=quimpocero
    shift
fi

# What the program would do with these arguments: its word and the arguments
# to give it, each ended by a NUL byte, and last the check's exit status.
mapfile -d '' palabras < <(
    e=0
    "$programas/$programa" --solo-comprobar "$@" || e=$?
    printf '%s\0' "$e"
)
estado=${palabras[-1]}
[ "$estado" = 0 ] || exit "$estado"
if [ ${#palabras[@]} -lt 2 ]; then
    echo "$nombre: $programas/$programa no dice qué haría" >&2
    exit 1
fi
accion=${palabras[0]}
argumentos=("${palabras[@]:1:${#palabras[@]}-2}")

case "$accion" in
    ayuda)
        "$programas/$programa" "$@"
        if [ "$programa" = quimpo ]; then
            cat <<FIN

$nombre prepara la carpeta del juego, \${XDG_DATA_HOME:-~/.local/share}/quimpo/,
y arranca el juego en ella; un ARCHIVO relativo es de la carpeta actual.
Además:
  --vaciar-campeones [--si]   vacía la tabla de campeones de esa carpeta en
                              lugar de jugar (en un terminal, sin --si,
                              pregunta antes)
FIN
            [ "$nombre" != ./jugar ] || cat <<FIN
  --web                       en primer lugar: compila la versión para el
                              navegador y la sirve en 127.0.0.1
FIN
        else
            cat <<FIN

Esta orden vacía la tabla de la carpeta del juego,
\${XDG_DATA_HOME:-~/.local/share}/quimpo/, no la de la carpeta actual.
FIN
        fi
        exit 0
        ;;
    version)
        exec "$programas/$programa" "$@"
        ;;
    jugar | vaciar) ;;
    *)
        echo "$nombre: $programas/$programa no dice qué haría" >&2
        exit 1
        ;;
esac

# The folder for the player's data: $XDG_DATA_HOME, or ~/.local/share when it
# is unset, empty or relative (the XDG rules ignore a relative one).
base=${XDG_DATA_HOME:-}
if [[ "$base" != /* ]]; then
    if [[ "${HOME:-}" != /* ]]; then
        echo "$programa: no hay carpeta para los datos del juego: ni XDG_DATA_HOME ni HOME son una ruta completa" >&2
        exit 1
    fi
    base=$HOME/.local/share
fi
destino=$base/quimpo
mkdir -p -- "$destino"
cd -- "$destino"

# The reset utility touches only the table.
if [ "$programa" = quimpocero ]; then
    exec "$programas/quimpocero" "${argumentos[@]}"
fi

# The data files are refreshed: each one written beside and renamed into
# place, so that a link of the same name is replaced, never written through.
# A folder that cannot take them (read-only, say) still runs the game with
# what it has.
refrescados=1
for f in "$datos"/leeme.doc "$datos"/*.fon "$datos"/*-licencia.txt; do
    [ -f "$f" ] || continue
    archivo=$(basename -- "$f")
    nuevo=".$archivo.nuevo-$$"
    if ! { cp -- "$f" "$nuevo" && mv -fT -- "$nuevo" "$archivo"; } 2>/dev/null; then
        rm -f -- "$nuevo" 2>/dev/null || true
        refrescados=0
    fi
done
if [ "$refrescados" = 0 ]; then
    echo "quimpo: no se pudieron poner al día los archivos de datos en $destino; el juego arranca con lo que hay" >&2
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
exec "$programas/quimpo" "${argumentos[@]}"
