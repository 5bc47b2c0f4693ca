# Shared by the real-window tests: each is run as
#   bash TEST.sh <folder of the quimpo binary> <source folder> <build folder>
# and sources this file, which restarts the test inside its own Xvfb, makes a
# fresh game folder and offers helpers to start the game, find its window,
# take F12 screenshots and close it.

BIN=$(cd "$1" && pwd)
FUENTE=$(cd "$2" && pwd)
CONSTRUCCION=$(cd "$3" && pwd)
AQUI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ -z "${QUIMPO_EN_XVFB:-}" ]; then
    command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)"; exit 1; }
    # The test's own display server, where no other test's clients can reach
    # it nor its clients another's. An X server listens on two names made of
    # its display number: the abstract socket @/tmp/.X11-unix/XN, which
    # clients try first, and the socket file /tmp/.X11-unix/XN. A number is
    # free when no live server holds its lock file /tmp/.XN-lock, but an
    # ending server gives up its lock before its sockets, so the next server
    # on that number shares a name with it for a moment, and clients of both
    # tests reach either. So the test runs in a network namespace of its own
    # (abstract sockets belong to one) and a mount namespace of its own, with
    # a private /tmp/.X11-unix: both names are the test's alone, whatever
    # number the server takes. The lock files stay in the shared /tmp, so
    # numbers are still handed out machine-wide, which does no harm. Root
    # makes the namespaces directly; a user makes them inside a user
    # namespace of its own, where it is root (--map-root-user). Where neither
    # can be made, every window test on the machine takes one lock for its
    # whole run, and runs alone (pruebas/CMakeLists.txt then has ctest run
    # them one at a time too, so that none waits out its time limit).
    if [ -z "${QUIMPO_AISLADA:-}" ]; then
        for aislar in "unshare --net --mount" "unshare --map-root-user --net --mount"; do
            # shellcheck disable=SC2086
            $aislar true 2>/dev/null && QUIMPO_AISLADA=1 exec $aislar bash "$0" "$@"
        done
        echo "No namespaces here (unshare --net --mount fails, also with --map-root-user):" \
            "window tests on this machine run one at a time." >&2
        cerrojo_comun=/tmp/.quimpo-pruebas-ventana.lock
        : >>"$cerrojo_comun" 2>/dev/null || true
        exec {cerrojo}<"$cerrojo_comun"
        flock "$cerrojo"
    else
        mkdir -p -m 1777 /tmp/.X11-unix
        mount -t tmpfs -o mode=1777 quimpo-x11 /tmp/.X11-unix ||
            { echo "no private /tmp/.X11-unix (mount)"; exit 1; }
        # A private folder for the server's compiled keymap too. An X server
        # compiles its keymap (xkbcomp) into /var/lib/xkb when it starts (and
        # at every reset, which the tests' servers do not do), then reads the
        # file back and deletes it. Servers of tests running side by side
        # that share the folder now and then find their file gone or half
        # written: "XKB: Failed to compile keymap", and the server dies, at
        # its start or in the middle of a test.
        if [ -d /var/lib/xkb ]; then
            mount -t tmpfs -o mode=755 quimpo-xkb /var/lib/xkb ||
                { echo "no private /var/lib/xkb (mount)"; exit 1; }
        fi
        # The namespace's loopback, down at first: for whatever talks to a
        # server of the test's own over TCP (the browser's page server).
        python3 - <<'PY' || { echo "the namespace's loopback did not come up"; exit 1; }
import fcntl, socket, struct
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 1
flags = struct.unpack("16sH", fcntl.ioctl(s, SIOCGIFFLAGS, struct.pack("16sH14x", b"lo", 0))[:18])[1]
fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", flags | IFF_UP))
PY
    fi
    # The server never resets (-noreset). An X server resets when its last
    # client leaves, and a client that connects in that moment (SDL opens
    # the display once to see that it is there, closes it, and opens it
    # again) can be accepted and then dropped by the reset: the game says
    # "no hay pantalla (x11 not available)" on a live server. With it, 3 of
    # 1200 game starts failed so; without it, none.
    # Xvfb takes a free display number itself and tells it (-displayfd). A
    # test may ask for another screen size (QUIMPO_PANTALLA, WxH) or colour
    # depth (QUIMPO_PROFUNDIDAD) and give the server more options
    # (QUIMPO_OPCIONES_XVFB, split at spaces).
    numero=$(mktemp)
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${QUIMPO_PANTALLA:-1600x1200}x${QUIMPO_PROFUNDIDAD:-24}" \
        ${QUIMPO_OPCIONES_XVFB:-} 3>"$numero" 2>"$numero.log" &
    pid_xvfb=$!
    for _ in $(seq 400); do
        grep -q '^[0-9]' "$numero" && break
        kill -0 "$pid_xvfb" 2>/dev/null || break
        sleep 0.05
    done
    grep -q '^[0-9]' "$numero" || { echo "Xvfb did not start: $(cat "$numero.log")"; exit 1; }
    estado=0
    env QUIMPO_EN_XVFB=1 DISPLAY=":$(head -1 "$numero")" bash "$0" "$@" || estado=$?
    kill "$pid_xvfb" 2>/dev/null || true
    wait "$pid_xvfb" 2>/dev/null || true
    # A failed test shows what the server said (a client it turned away).
    if [ "$estado" != 0 ] && [ -s "$numero.log" ]; then
        echo "--- Xvfb's log:"
        cat "$numero.log"
    fi
    rm -f "$numero" "$numero.log"
    exit "$estado"
fi

# In a sanitizer build: what the system's libraries keep to the end is theirs.
export LSAN_OPTIONS="suppressions=$AQUI/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# No sound device unless a test asks for one; nothing from the user's setup.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER QUIMPO_VELOCIDAD

# The build's ready game folder: the read-me, the heading font, its licence.
DATOS_JUEGO="$CONSTRUCCION/juego"

CARPETA=$(mktemp -d)
# The game's settings file, the test's own.
export XDG_CONFIG_HOME="$CARPETA/config"
# The folder the game runs in, where its F12 screenshots land, when it is not
# $CARPETA (arrancar_como_jugador sets it).
JUEGO=
PID_JUEGO=
VENTANA=
PID_GESTOR=
terminar() {
    [ -z "$PID_GESTOR" ] || kill "$PID_GESTOR" 2>/dev/null || true
    if [ -n "$PID_JUEGO" ] && kill -0 "$PID_JUEGO" 2>/dev/null; then
        kill -KILL "$PID_JUEGO" 2>/dev/null || true
    fi
    rm -rf "$CARPETA"
}
trap terminar EXIT

fallo() {
    trap - ERR
    echo "FAIL: $*"
    [ -s "$CARPETA/stderr" ] && { echo "--- the game's stderr:"; cat "$CARPETA/stderr"; }
    if [ -n "$PID_JUEGO" ]; then
        if kill -0 "$PID_JUEGO" 2>/dev/null; then
            echo "--- the game is still running"
        else
            wait "$PID_JUEGO" 2>/dev/null && echo "--- the game had ended with status 0" ||
                echo "--- the game had ended with status $?"
        fi
    fi
    exit 1
}
# A command of the test that fails, in a function too, says where, and what
# the game was doing.
set -o errtrace
trap 'fallo "line $LINENO of $(basename "$0"): a command failed"' ERR

# From the sound question to the start of a match, silent, the pointer at
# the window's ($1, $2) when the read-me's key starts it.
a_una_partida() {
    sleep 0.5
    xdotool type --window "$VENTANA" 0
    tecla Return
    hasta 60 0.3 es_titulo || fallo "no title"
    tecla space
    hasta 20 0.3 es_leeme || fallo "no read-me"
    xdotool mousemove --window "$VENTANA" "$1" "$2"
    sleep 0.2
    tecla space
}

# Starts the game in the game folder and waits for its window.
arrancar_juego() {
    cp "$FUENTE/datos/leeme.doc" "$CARPETA/"
    (cd "$CARPETA" && exec "$BIN/quimpo" "$@" 2>"$CARPETA/stderr") &
    PID_JUEGO=$!
    VENTANA=$(timeout 20 xdotool search --sync --name '^TIROMETRO$' | head -1) ||
        fallo "no window titled TIROMETRO"
    [ -n "$VENTANA" ] || fallo "no window titled TIROMETRO"
}

# Starts the game as ./jugar does: the player's folder (under XDG_DATA_HOME,
# here inside the test's folder) prepared by herramientas/preparar_carpeta.sh
# from the build's game folder ($DATOS_JUEGO), marcador.dat made by the reset utility; sets
# JUEGO to that folder.
arrancar_como_jugador() {
    export XDG_DATA_HOME="$CARPETA/datos"
    JUEGO="$XDG_DATA_HOME/quimpo"
    (exec bash "$FUENTE/herramientas/preparar_carpeta.sh" "$BIN" "$DATOS_JUEGO" 2>"$CARPETA/stderr") &
    PID_JUEGO=$!
    VENTANA=$(timeout 20 xdotool search --sync --name '^TIROMETRO$' | head -1) ||
        fallo "no window titled TIROMETRO"
    [ -n "$VENTANA" ] || fallo "no window titled TIROMETRO"
}

# A window manager (openbox), for what is the desktop's business: full screen,
# decorations. Fails when there is none.
gestor_de_ventanas() {
    command -v openbox >/dev/null || fallo "openbox is missing (herramientas/paquetes.sh)"
    openbox --sm-disable >/dev/null 2>"$CARPETA/openbox.err" &
    PID_GESTOR=$!
    local _
    # (On a busy machine it may take some seconds.)
    for _ in $(seq 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$PID_GESTOR" 2>/dev/null ||
            fallo "openbox ended before it took the screen: $(cat "$CARPETA/openbox.err")"
        sleep 0.05
    done
    fallo "openbox did not take the screen in 20 s: $(cat "$CARPETA/openbox.err")"
}

# F12: waits for the next quimpo-NNNN.png and sets FOTO to its path.
ULTIMA_CAPTURA=-1
captura() {
    local n=$((ULTIMA_CAPTURA + 1)) archivo
    archivo=$(printf '%s/quimpo-%04d.png' "${JUEGO:-$CARPETA}" "$n")
    xdotool key --window "$VENTANA" F12
    for _ in $(seq 100); do
        if [ -s "$archivo" ] && identify "$archivo" >/dev/null 2>&1; then
            ULTIMA_CAPTURA=$n
            FOTO=$archivo
            return 0
        fi
        sleep 0.05
    done
    fallo "F12 wrote no $archivo"
}

# Asks the window to close, as the desktop's close button does.
cerrar_ventana() { python3 "$AQUI/cerrar_ventana.py" "$VENTANA"; }

# Waits up to $1 seconds for the game to end; sets ESTADO to its exit status.
esperar_fin() {
    local limite=$(( $(date +%s%N) + ${1} * 1000000000 ))
    while kill -0 "$PID_JUEGO" 2>/dev/null; do
        [ "$(date +%s%N)" -lt "$limite" ] || fallo "the game did not end within $1 s"
        sleep 0.01
    done
    ESTADO=0
    wait "$PID_JUEGO" || ESTADO=$?
    PID_JUEGO=
}

# Number of pixels in which two images differ.
diferencia() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# Reading the last screenshot ($FOTO): its size, one pixel's colour, and text
# read back by glyph (pantalla.py, from the build's own VGA glyph table).
export QUIMPO_TABLA_VGA="$CONSTRUCCION/generado/fuente_vga.cpp"
pantalla() { python3 "$AQUI/pantalla.py" "$@"; }
texto() { pantalla texto "$FOTO" "$@"; }
tam() { identify -format '%wx%h' "$FOTO"; }
pixel() { convert "$FOTO" -format "%[hex:p{$1,$2}]" info:; }
tecla() { xdotool key --window "$VENTANA" "$1"; }
# Whether the last screenshot is the golden screen NAME, pixel for pixel as
# the bench shows it.
ESPERADO=$FUENTE/pruebas/esperado
igual_a() { [ "$(diferencia "$FOTO" "$ESPERADO/$1.png")" = 0 ]; }
# The screens that the tests wait for, on the last screenshot: the sound
# question, the title's last screen, a life lost, and the verdict at the
# match's end.
es_pregunta() { igual_a pregunta; }
es_titulo() { [ "$(tam)" = 640x480 ] && igual_a presen_final; }
es_leeme() { [ "$(tam)" = 640x400 ] && texto 1 1 80 | grep -q 'T I R O M E T R O'; }
es_aviso() { [ "$(tam)" = 640x480 ] && [ "$(texto 17 15 21)" = "UNA VIDA MENOS COLEGA" ]; }
es_veredicto() { [ "$(tam)" = 640x480 ] && [ "$(texto 16 7 38)" = "ERES UN TORPE, NO VES TRES EN UN BURRO" ]; }
# A line of the test's progress, with the seconds since the test began.
inicio=$(date +%s)
paso() { echo "[$(($(date +%s) - inicio)) s] $*"; }
# Screenshots every $2 s until the command $3... holds, at most $1 of them.
hasta() {
    local n=$1 cada=$2 k
    shift 2
    for k in $(seq "$n"); do
        captura
        "$@" && return 0
        sleep "$cada"
    done
    return 1
}
