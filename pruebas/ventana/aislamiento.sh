#!/usr/bin/env bash
# A window test's display is its own: an X server outside the test (another
# test's, here a 320 x 200 one) holds display N, and the test's own server is
# started on that very number without looking at its lock file, as happens
# when a server that is ending has given up its lock but still listens. The
# test's server starts, and its clients reach it (its 1600 x 1200 screen),
# never the other; the test sees no X server's socket but its own, abstract
# or in /tmp/.X11-unix. Skipped (77) where no namespaces can be made: there
# window tests run one at a time instead.
set -euo pipefail

if [ -z "${QUIMPO_AISLADA:-}${QUIMPO_EN_XVFB:-}" ]; then
    if ! unshare --net --mount true 2>/dev/null &&
        ! unshare --map-root-user --net --mount true 2>/dev/null; then
        echo "no namespaces here: skipped"
        exit 77
    fi
    # Outside the test's namespaces: the other server.
    ajena=$(mktemp)
    # (it ends by itself after the test's time limit, should the test be
    # killed before it ends it)
    timeout 300 Xvfb -displayfd 3 -nolisten tcp -screen 0 320x200x8 3>"$ajena" 2>/dev/null &
    export QUIMPO_PID_AJENA=$!
    for _ in $(seq 400); do
        grep -q '^[0-9]' "$ajena" && break
        sleep 0.05
    done
    grep -q '^[0-9]' "$ajena" || { echo "FAIL: the other X server did not start"; exit 1; }
    QUIMPO_AJENA=$(head -1 "$ajena")
    rm -f "$ajena"
    export QUIMPO_AJENA QUIMPO_OPCIONES_XVFB=":$QUIMPO_AJENA -nolock"
    # (a failure before comun.bash takes over still ends it)
    trap 'kill "$QUIMPO_PID_AJENA" 2>/dev/null || true' EXIT
fi
source "$(dirname "$0")/comun.bash"
trap 'terminar; kill "$QUIMPO_PID_AJENA" 2>/dev/null || true' EXIT

[ "$DISPLAY" = ":$QUIMPO_AJENA" ] || fallo "the test's server is on $DISPLAY, not on the other's :$QUIMPO_AJENA"
medidas=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p')
[ "$medidas" = 1600x1200 ] || fallo "$DISPLAY is a ${medidas:-missing} screen: the other test's server"
# Every X server's listening socket the test can see: the abstract ones of
# its network namespace and the files of its /tmp/.X11-unix.
abstractos=$(awk '$8 ~ /^@\/tmp\/\.X11-unix\// { print $8 }' /proc/net/unix | sort -u | tr '\n' ' ')
[ "$abstractos" = "@/tmp/.X11-unix/X$QUIMPO_AJENA " ] || fallo "abstract X sockets in reach: $abstractos"
archivos=$(ls -A /tmp/.X11-unix | tr '\n' ' ')
[ "$archivos" = "X$QUIMPO_AJENA " ] || fallo "in /tmp/.X11-unix: $archivos"
# And a game's window there, as every window test has.
arrancar_juego
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
echo ok
