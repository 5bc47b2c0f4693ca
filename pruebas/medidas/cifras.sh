#!/usr/bin/env bash
# Every figure of the README's table, measured in one run and printed as that
# table (Markdown), beside a PC emulator doing the same stretches with small
# DOS programs of ours. Run by hand on a Release build:
#   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON && cmake --build build-rel
#   bash pruebas/medidas/cifras.sh [BUILD_FOLDER]      (default: build)
# RONDAS=n sets how many runs each figure takes the median of (default 3).
#
# All from outside the process, in a real window of the default size (its own
# Xvfb), with a sound device open (comun.bash: ALSA paced like a card, or
# with MEDIDAS_SONIDO=pulse a PulseAudio null sink):
# - CPU: the scheduler's time of all the threads (/proc/PID/task/*/schedstat)
#   over the stretch, in percent of one core;
# - wake-ups: the threads' context switches, voluntary and not
#   (/proc/PID/task/*/status), a second;
# - memory: VmRSS and VmHWM of /proc/PID/status during the first sweep;
# - start-up: from the process's start to the first frame that shows the
#   sound question, the window polled through XGetImage every 0.5 ms;
# - the pace: the face followed on the window's picture over the first
#   descent's seven sweeps, with the button up, and held down (a missile in
#   flight all the time, the cannon at the left edge, where no missile can
#   hit the face and the cannon is drawn whole);
# - from a pointer move (XTest) to the frame that shows the cannon at its new
#   place, twenty moves a run at random moments (a pause of 0.2 to 0.3 s
#   before each), the median and worst of all the runs' moves;
# - the repaint cadence at 100 %, 50 % and 200 % of the speed;
# - the anchor: Debian's dosbox at its default settings (speed included) runs
#   ancla_espera.asm (a prompt, int 16h), ancla_marco.asm (the first sweep's
#   frame in mode 12h, 120 a second) and ancla_melodia.asm (a tune on the
#   speaker), built here with nasm; the same /proc figures;
# - SDL's own window path: piso_sdl.cpp, a bare SDL program that presents
#   what a refresh of the first sweep changes through SDL's window surface,
#   60 times a second, and nothing else; and X's own, piso_x11.cpp, a bare
#   Xlib program presenting the same rectangles through memory shared with
#   the server (MIT-SHM), as the game's window does;
# - the benchmarks of pruebas/rendimiento (no window, no sound device).
set -euo pipefail
source "$(dirname "$0")/../../herramientas/paquetes.sh"
[ -n "${QUIMPO_EN_XVFB:-}" ] || instalar_paquetes "${PAQUETES_MEDIDAS[@]}"
source "$(dirname "$0")/comun.bash"
# A failure says why on stderr, also where a measurement's output goes to a file.
eval "$(declare -f fallo | sed '1s/^fallo/fallo_comun/')"
fallo() { fallo_comun "$@" >&2; }
preparar_rondas
construir_pisos

for ronda in $(seq "$RONDAS"); do
    echo "== round $ronda of $RONDAS" >&2

    # Start-up, twice a round.
    for _ in 1 2; do $X arranque "$BIN/quimpo" "$CARPETA" | awk '{ print $2 }' >>"$R/arranque"; done

    # Waiting at the sound question, then the first descent with the button up.
    arrancar_juego
    sleep 1
    medir_como pregunta $X consumo "$PID_JUEGO" 10
    hasta_la_partida 401 700
    medir_como barrido $X barridos "$PID_JUEGO" "$VENTANA"
    cp "$R/ultimo" "$R/barridos"
    sed -nE 's/^passes\/s: mean ([0-9.]+).*/\1/p' "$R/barridos" >>"$R/ritmo"
    sed -nE 's/^memory: VmRSS ([0-9]+) kB, VmHWM ([0-9]+) kB/\1/p' "$R/barridos" >>"$R/rss"
    sed -nE 's/^memory: VmRSS ([0-9]+) kB, VmHWM ([0-9]+) kB/\2/p' "$R/barridos" >>"$R/hwm"
    cerrar_ventana
    esperar_fin 5

    # The title's tune: sound on, the credit's 30 notes (4.5 s).
    arrancar_juego
    sleep 1
    xdotool type --window "$VENTANA" 1
    xdotool key --window "$VENTANA" Return
    sleep 0.3
    medir_como melodia $X consumo "$PID_JUEGO" 4
    cerrar_ventana
    esperar_fin 5

    # The first descent with the button held: a missile always in flight.
    arrancar_juego
    sleep 1
    hasta_la_partida 0 700
    xdotool mousedown --window "$VENTANA" 1
    $X barridos "$PID_JUEGO" "$VENTANA" >"$R/barridos"
    xdotool mouseup --window "$VENTANA" 1
    cat "$R/barridos" >>"$R/log"
    sed -nE 's/^passes\/s: mean ([0-9.]+).*/\1/p' "$R/barridos" >>"$R/ritmo_misil"
    cerrar_ventana
    esperar_fin 5

    # From a pointer move to the frame that shows the cannon there.
    puntero_en_partida >"$R/puntero"
    cat "$R/puntero" >>"$R/log"
    sed -nE 's/^delays \(ms\): //p' "$R/puntero" | tr ' ' '\n' >>"$R/puntero_demoras"

    for v in 100 50 200; do
        cadencia_a "$v" >"$R/cadencia"
        cat "$R/cadencia" >>"$R/log"
        sed -E 's/^frames ([0-9.]+) .*/\1/' "$R/cadencia" >>"$R/cuadros_$v"
        sed -E 's/.* sd ([0-9.]+) ms.*/\1/' "$R/cadencia" >>"$R/sd_$v"
    done

    medir_como ancla_pregunta ancla ancla_espera 10
    medir_como ancla_barrido ancla ancla_marco 5
    medir_como ancla_melodia ancla ancla_melodia 4

    # The floor: a bare SDL program presenting what a refresh of the sweep
    # changes, 60 times a second, and nothing else; and the same through Xlib.
    piso piso piso_sdl
    piso piso_x11 piso_x11
done
cerrar_sonido

# The benchmarks, without a window.
echo "== benchmarks" >&2
banco() { "$CONSTRUCCION/pruebas/$1" --benchmark_format=json >"$R/$1.json" 2>/dev/null; }
QUIMPO_VELOCIDAD=0 banco rendimiento_dibujo
banco rendimiento_espera
banco rendimiento_ritmo
read -r paso tono_cpu tecla_cpu ritmo100 ritmo50 < <(python3 - "$R" <<'PY'
import json, sys
def de(nombre):
    with open(f"{sys.argv[1]}/{nombre}.json") as f:
        return {b["name"]: b for b in json.load(f)["benchmarks"]}
d, e, r = de("rendimiento_dibujo"), de("rendimiento_espera"), de("rendimiento_ritmo")
paso = d["BM_PasoDeJuego"]
us = paso["real_time"] / {"ns": 1000, "us": 1, "ms": 0.001}[paso["time_unit"]]
tono = next(b for n, b in e.items() if n.startswith("BM_Melodia48s"))["cpu_pct"]
tecla = next(b for n, b in e.items() if n.startswith("BM_EsperaTecla"))["cpu_pct"]
ritmos = [b["pasadas_s"] for n, b in r.items() if n.startswith("BM_Ritmo/")]
print(f"{us:.2f} {tono:.2f} {tecla:.3f} {ritmos[0]:.2f} {ritmos[1]:.2f}")
PY
)

cociente() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.0f×", b / a; else print "—" }'; }
fila() { # stretch, key
    local c d ac ad
    c=$(m "$2.cpu") d=$(m "$2.des") ac=$(m "ancla_$2.cpu") ad=$(m "ancla_$2.des")
    printf '| %s | %s %% | %s | %s %% | %s | %s |\n' "$1" "$c" "$d" "$ac" "$ad" "$(cociente "$c" "$ac")"
}
cat "$R/log" >&2
echo
echo "Median of $RONDAS runs; CPU in percent of one core, wake-ups a second."
echo
echo "| stretch | CPU | wake-ups | PC emulator, CPU | PC emulator, wake-ups | ratio of CPU |"
echo "|---|---|---|---|---|---|"
fila "waiting at the sound question" pregunta
fila "the first sweep of a match" barrido
fila "the title's tune" melodia
printf '| a bare SDL program presenting the sweep'"'"'s changes at 60 Hz, through SDL'"'"'s window surface, nothing else | %s %% | %s | | | |\n' \
    "$(m piso.cpu)" "$(m piso.des)"
printf '| a bare Xlib program presenting the same through shared memory (MIT-SHM), nothing else | %s %% | %s | | | |\n' \
    "$(m piso_x11.cpu)" "$(m piso_x11.des)"
echo
proporcion() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f×", a / b; else print "—" }'; }
printf 'The sweep'"'"'s CPU: %s the bare Xlib program'"'"'s, %s the bare SDL program'"'"'s, %s the PC emulator'"'"'s.\n' \
    "$(proporcion "$(m barrido.cpu)" "$(m piso_x11.cpu)")" "$(proporcion "$(m barrido.cpu)" "$(m piso.cpu)")" \
    "$(proporcion "$(m barrido.cpu)" "$(m ancla_barrido.cpu)")"
echo
echo "| figure | measured |"
echo "|---|---|"
printf '| start-up to the question on screen (median of %s; worst) | %s ms; %s ms |\n' \
    "$(wc -l <"$R/arranque")" "$(m arranque)" "$(sort -g "$R/arranque" | tail -1)"
printf '| resident memory during a match (VmRSS; VmHWM) | %s MB; %s MB |\n' \
    "$(awk -v k="$(m rss)" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="$(m hwm)" 'BEGIN { printf "%.1f", k / 1024 }')"
printf '| pace, passes a second: button up / held (a missile in flight) | %s / %s |\n' "$(m ritmo)" "$(m ritmo_misil)"
printf '| from a pointer move to the cannon on screen, at random moments of the frame: median; worst (%s moves) | %s ms; %s ms |\n' \
    "$(wc -l <"$R/puntero_demoras")" "$(m puntero_demoras)" "$(sort -g "$R/puntero_demoras" | tail -1)"
for v in 100 50 200; do
    printf '| repaints at %s %% of the speed: frames a second; spread of the spacing (sd) | %s; %s ms |\n' \
        "$v" "$(m "cuadros_$v")" "$(m "sd_$v")"
done
printf '| bench: a frame step'"'"'s drawing, no speed limit | %s µs |\n' "$paso"
printf '| bench: CPU during a 4.8 s tune / a key wait (no window) | %s %% / %s %% |\n' "$tono_cpu" "$tecla_cpu"
printf '| bench: pace at 100 %% / at 50 %% | %s / %s passes a second |\n' "$ritmo100" "$ritmo50"
