#!/usr/bin/env bash
# Long recordings made on the bench, replayed in a real window (Xvfb) at the
# replay paces, many times each: every replay must match its recording and end
# with its status. A replay in a window spends real time (a 5-minute recording
# takes 10 minutes at 50 %), so the replays run side by side, each with its own
# X server; as root each runs in a network namespace of its own (unshare -n),
# so that no client reaches another's server. Run by hand:
#   bash pruebas/medidas/reproduccion_ventana.sh [BUILD_FOLDER]   (default: build)
# Settings (environment):
#   PARTIDAS=12           matches in each recording (12 are about 6 minutes)
#   GRABACIONES=2         recordings (seeds 1, 2, ...; the even ones with sound)
#   VECES="50:2 100:3 200:4 1000:8"   pace:replays of each recording
#   PARALELO=24           replays at once
# Prints one line per replay and the totals: runs, matches, failures.
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
CONS=$(cd "${1:-$RAIZ/build}" && pwd)
PARTIDAS=${PARTIDAS:-12}
GRABACIONES=${GRABACIONES:-2}
VECES=${VECES:-50:2 100:3 200:4 1000:8}
PARALELO=${PARALELO:-24}
for p in quimpo pruebas/grabar_partidas; do
    [ -x "$CONS/$p" ] || { echo "no $CONS/$p: build the project first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)" >&2; exit 1; }
APARTE=()
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then APARTE=(unshare -n); fi

CARPETA=$(mktemp -d)
trap 'rm -rf "$CARPETA"' EXIT
echo "work folder: $CARPETA"

# The recordings, each checked headless first.
for ((g = 1; g <= GRABACIONES; g++)); do
    juego="$CARPETA/juego-$g"
    mkdir -p "$juego"
    cp "$CONS/juego/"* "$juego/"
    "$CONS/pruebas/grabar_partidas" "$CARPETA/g$g.qgr" "$PARTIDAS" "$g" $((1 - g % 2)) "$juego"
    (cd "$juego" && "$CONS/quimpo" --reproducir "$CARPETA/g$g.qgr" --sin-ventana) \
        >"$CARPETA/g$g.sin-ventana" || { echo "g$g: the headless replay failed" >&2; exit 1; }
done

# One replay in a window: its own X server, the recording's game folder.
replay() {
    local g=$1 ritmo=$2 vez=$3
    local dir="$CARPETA/r-$g-$ritmo-$vez"
    mkdir -p "$dir/config"
    "${APARTE[@]}" bash -c '
        dir=$1; shift
        Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/numero" 2>"$dir/xvfb.log" &
        px=$!
        for _ in $(seq 400); do grep -q "^[0-9]" "$dir/numero" && break; sleep 0.05; done
        inicio=$(date +%s%N)
        cd "$dir/../juego-$1"
        estado=0
        DISPLAY=":$(head -1 "$dir/numero")" SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$dir/config" \
            "$2" --reproducir "$3" --velocidad "$4" >"$dir/salida" 2>"$dir/errores" || estado=$?
        echo "$estado $((($(date +%s%N) - inicio) / 1000000))" >"$dir/fin"
        kill "$px" 2>/dev/null; wait "$px" 2>/dev/null || true
    ' _ "$dir" "$g" "$CONS/quimpo" "$CARPETA/g$g.qgr" "$ritmo"
    read -r estado ms <"$dir/fin"
    # A server this replay could not reach is no verdict on the replay: again.
    if [ "$estado" = 1 ] && grep -q "no se puede abrir la ventana" "$dir/errores"; then
        rm -rf "$dir"
        replay "$@"
        return
    fi
    local veredicto=match
    [ "$estado" = 0 ] && [ ! -s "$dir/errores" ] || veredicto="FAILED: status $estado $(tr '\n' ' ' <"$dir/errores")"
    echo "g$g at $ritmo %, run $vez: $((ms / 1000)) s, $veredicto" | tee -a "$CARPETA/veredictos"
}

trabajos=()
for ((g = 1; g <= GRABACIONES; g++)); do
    for par in $VECES; do
        for ((v = 1; v <= ${par#*:}; v++)); do trabajos+=("$g ${par%:*} $v"); done
    done
done
# The slow ones first, so that the whole takes about the longest replay.
mapfile -t trabajos < <(printf '%s\n' "${trabajos[@]}" | sort -k2,2n -s)
: >"$CARPETA/veredictos"
for t in "${trabajos[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$PARALELO" ]; do sleep 1; done
    # shellcheck disable=SC2086
    replay $t &
    sleep 0.2
done
wait

echo "--- recordings: $GRABACIONES of $PARTIDAS matches each"
for ((g = 1; g <= GRABACIONES; g++)); do
    echo "g$g: $(grep -c '^partida' "$CARPETA/g$g.sin-ventana") matches, $(tail -1 "$CARPETA/g$g.sin-ventana")"
done
for par in $VECES; do
    ritmo=${par%:*}
    n=$(grep -c " at $ritmo %," "$CARPETA/veredictos" || true)
    bien=$(grep " at $ritmo %," "$CARPETA/veredictos" | grep -c ', match$' || true)
    echo "at $ritmo %: $n runs, $bien matched, $((n - bien)) failed"
done
n=$(wc -l <"$CARPETA/veredictos")
bien=$(grep -c ', match$' "$CARPETA/veredictos" || true)
echo "all: $n runs, $bien matched, $((n - bien)) failed"
[ "$bien" = "$n" ]
