# Shared by the measurement scripts, run by hand as
#   bash pruebas/medidas/SCRIPT.sh [BUILD_FOLDER]      (default: build)
# It hands the real-window tests' helpers the folders they expect (the build
# holds the programs) and, through them, restarts the script in its own Xvfb.
AQUI_MEDIDAS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RAIZ=$(cd "$AQUI_MEDIDAS/../.." && pwd)
if [ -z "${QUIMPO_EN_XVFB:-}" ]; then
    CONS=$(cd "${1:-$RAIZ/build}" && pwd)
    set -- "$CONS" "$RAIZ" "$CONS"
fi
source "$RAIZ/pruebas/ventana/comun.bash"

# A sound device that costs what a card would. This machine has none, and no
# kernel module for one (snd-aloop, snd-dummy). ALSA's own null PCM takes every
# write at once, so SDL's audio thread would spin on it and cost a whole core.
# So, by default (MEDIDAS_SONIDO=alsa), the device is ALSA's file plugin over
# its null PCM, writing into a FIFO that tarjeta.py drains 10 ms every 10 ms:
# the program talks to ALSA as to a card and its writes block as on one.
# MEDIDAS_SONIDO=pulse gives a sound server's device instead: PulseAudio with
# its null sink, which consumes samples on its own timer (the path a desktop's
# sound takes). Either is set up in a folder of this script's own, made HOME
# (where ALSA reads .asoundrc); SDL_AUDIODRIVER is set for the game (SDL 2) and
# SDL1_AUDIODRIVER for the PC emulator (SDL 1.2, whose names differ).
PIDS_SONIDO=()
abrir_sonido() {
    local dir="$CARPETA/sonido"
    mkdir -p "$dir"
    chmod 700 "$dir"
    export HOME="$dir"
    case "${MEDIDAS_SONIDO:-alsa}" in
        alsa)
            mkfifo "$dir/muestras"
            python3 "$AQUI_MEDIDAS/tarjeta.py" "$dir/muestras" &
            PIDS_SONIDO+=($!)
            printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' \
                "$dir/muestras" >"$dir/.asoundrc"
            export SDL_AUDIODRIVER=alsa SDL1_AUDIODRIVER=alsa
            ;;
        pulse)
            command -v pulseaudio >/dev/null || fallo "pulseaudio is missing (herramientas/paquetes.sh)"
            XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir" \
                pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
                -L "module-null-sink sink_name=nula rate=48000" \
                -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/nativo" \
                </dev/null >"$dir/log" 2>&1 &
            PIDS_SONIDO+=($!)
            export PULSE_SERVER="unix:$dir/nativo"
            local _
            for _ in $(seq 100); do
                pactl info 2>/dev/null | grep -q 'Default Sink: nula' && break
                sleep 0.05
            done
            pactl info 2>/dev/null | grep -q 'Default Sink: nula' ||
                fallo "PulseAudio did not start: $(cat "$dir/log")"
            export SDL_AUDIODRIVER=pulseaudio SDL1_AUDIODRIVER=pulse
            ;;
        *) fallo "MEDIDAS_SONIDO is alsa or pulse, not $MEDIDAS_SONIDO" ;;
    esac
}
cerrar_sonido() {
    local p
    for p in "${PIDS_SONIDO[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    PIDS_SONIDO=()
}
# Before the common clean-up: the sound server ends too.
trap 'cerrar_sonido; terminar' EXIT

# The game's folder, as the measurements want it: the read-me and the font.
preparar_carpeta_de_medidas() { cp "$DATOS_JUEGO/tmsrmn.fon" "$DATOS_JUEGO/leeme.doc" "$CARPETA/"; }

# From the sound question to the first sweep of a match, with sound off: the
# title, the read-me, the pointer put at window (x, y), the match started.
hasta_la_partida() {
    xdotool type --window "$VENTANA" 0
    xdotool key --window "$VENTANA" Return
    sleep 2.5 # the title sequence with sound off
    xdotool key --window "$VENTANA" space
    sleep 0.5 # the read-me
    xdotool mousemove --window "$VENTANA" "$1" "$2"
    xdotool key --window "$VENTANA" space
}

# The median of the numbers on standard input.
mediana() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The window's repaints over the first sweep of a match at QUIMPO_VELOCIDAD=$1
# (ventana_x.py cadencia); prints its line.
cadencia_a() {
    preparar_carpeta_de_medidas
    QUIMPO_VELOCIDAD=$1 arrancar_juego
    sleep 0.5
    hasta_la_partida 401 700
    python3 "$AQUI_MEDIDAS/ventana_x.py" cadencia "$PID_JUEGO" "$VENTANA"
    cerrar_ventana
    esperar_fin 5
}

# From a pointer move to the cannon on screen (ventana_x.py puntero) in the
# first sweep of a match; prints its lines.
puntero_en_partida() {
    preparar_carpeta_de_medidas
    arrancar_juego
    sleep 1
    hasta_la_partida 401 700
    sleep 0.3
    python3 "$AQUI_MEDIDAS/ventana_x.py" puntero "$PID_JUEGO" "$VENTANA"
    cerrar_ventana
    esperar_fin 5
}

# ---- the scripts that take the median of rounds (cifras.sh, barrido_pisos.sh)

# Their set-up: RONDAS runs a figure (default 3), the window tool $X, the
# results' folder $R, the game's folder and a sound device.
preparar_rondas() {
    RONDAS=${RONDAS:-3}
    X="python3 $AQUI_MEDIDAS/ventana_x.py"
    R="$CARPETA/resultados"
    mkdir -p "$R"
    preparar_carpeta_de_medidas
    abrir_sonido
}

# Appends the figures of a "cpu A % wakeups B /s" line to $1.cpu and $1.des.
guardar() {
    local linea
    linea=$(grep -E '(^| )cpu ' | head -1) || fallo "no CPU figure for $1"
    echo "$linea" | sed -E 's/.*cpu[a-z :]*([0-9.]+) %.*/\1/' >>"$R/$1.cpu"
    echo "$linea" | sed -E 's/.*wakeups ([0-9.]+) .*/\1/' >>"$R/$1.des"
}
m() { mediana <"$R/$1"; }
# Runs the command $2... and keeps its CPU and wake-ups under the key $1.
medir_como() {
    local clave=$1
    shift
    "$@" >"$R/ultimo"
    cat "$R/ultimo" >>"$R/log"
    guardar "$clave" <"$R/ultimo"
}

# Our DOS program $1 in the PC emulator, measured over $2 s once it runs.
ancla() {
    local dir="$CARPETA/ancla"
    rm -rf "$dir"
    mkdir -p "$dir/c"
    nasm -f bin -o "$dir/c/ANCLA.COM" "$AQUI_MEDIDAS/$1.asm"
    printf '[autoexec]\nmount c "%s"\nc:\nANCLA.COM\nexit\n' "$dir/c" >"$dir/dosbox.conf"
    # Now and then it cannot reach the display at once (a loaded machine):
    # a few tries.
    local pid intento
    for intento in 1 2 3; do
        SDL_AUDIODRIVER="$SDL1_AUDIODRIVER" dosbox -conf "$dir/dosbox.conf" >"$dir/log" 2>&1 &
        pid=$!
        sleep 3
        kill -0 "$pid" 2>/dev/null && break
        wait "$pid" 2>/dev/null || true
        [ "$intento" -lt 3 ] || fallo "dosbox ended: $(cat "$dir/log")"
    done
    $X consumo "$pid" "$2"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# The floors, built into $CARPETA: piso_sdl, SDL's own cost of a window at 60
# frames a second (piso_sdl.cpp), and piso_x11, X's own cost of the same
# (piso_x11.cpp, MIT-SHM).
construir_pisos() {
    c++ -O2 -o "$CARPETA/piso_sdl" "$AQUI_MEDIDAS/piso_sdl.cpp" $(sdl2-config --cflags --libs) ||
        fallo "piso_sdl.cpp did not build"
    c++ -O2 -o "$CARPETA/piso_x11" "$AQUI_MEDIDAS/piso_x11.cpp" -lX11 -lXext ||
        fallo "piso_x11.cpp did not build"
}
# The floor program $2 measured under the key $1, once it has run 1.5 s.
piso() {
    "$CARPETA/$2" &
    local pid=$!
    sleep 1.5
    medir_como "$1" $X consumo "$pid" 3
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
