#!/bin/bash
# Copies of the bench's recorder run at once, as the browser tests and the
# measurement scripts run them, each into a game folder of its own: every
# recording replays headless to its end, all are the same bytes (the bench
# is deterministic), and nothing is left in the temporary directory.
# Usage: a_la_vez.sh RECORDER QUIMPO GAME_FOLDER
set -u
grabador=$1 quimpo=$2 juego=$3
for p in "$grabador" "$quimpo"; do
    [ -x "$p" ] || { echo "no $p: build with BUILD_TESTING on" >&2; exit 1; }
done
T=$(mktemp -d "${TMPDIR:-/tmp}/quimpo-a-la-vez-XXXXXX")
trap 'rm -rf "$T"' EXIT
# A temporary directory of the test's own: other builds running this test at
# the same time do not share it, and what the runs leave there shows.
mkdir "$T/tmp"
export TMPDIR=$T/tmp

fallos=0
copias=4
primera=
for ronda in 1 2; do
    for i in $(seq "$copias"); do
        c=$T/$ronda-$i
        mkdir "$c"
        for f in "$juego"/leeme.doc "$juego"/*.fon; do
            [ -f "$f" ] && cp "$f" "$c/"
        done
    done
    pids=()
    for i in $(seq "$copias"); do
        c=$T/$ronda-$i
        "$grabador" "$c/banco.qgr" 1 7 0 "$c" >"$c/salida" 2>&1 &
        pids+=($!)
    done
    for i in $(seq "$copias"); do
        c=$T/$ronda-$i
        if ! wait "${pids[i - 1]}"; then
            echo "FALLO: round $ronda, copy $i: the recorder failed: $(head -c 300 "$c/salida")"
            fallos=$((fallos + 1))
            continue
        fi
        if ! "$quimpo" --reproducir "$c/banco.qgr" --sin-ventana >"$c/repro" 2>&1; then
            echo "FALLO: round $ronda, copy $i: its replay: $(grep -v '^partida\|^tabla' "$c/repro")"
            fallos=$((fallos + 1))
        elif [ -z "$primera" ]; then
            primera=$c/banco.qgr
        elif ! cmp -s "$c/banco.qgr" "$primera"; then
            echo "FALLO: round $ronda, copy $i: a recording unlike $primera"
            fallos=$((fallos + 1))
        fi
    done
done
if [ -n "$(ls -A "$TMPDIR")" ]; then
    echo "FALLO: left in the temporary directory: $(ls -A "$TMPDIR")"
    fallos=$((fallos + 1))
fi
if [ "$fallos" -gt 0 ]; then
    echo "$fallos failure(s)"
    exit 1
fi
echo "bien: $copias copies of the recorder at once, twice: each replays to its end, all alike"
