#!/usr/bin/env bash
# The champions table in a real window when its file misbehaves, at full
# speed (QUIMPO_VELOCIDAD=0: a match left alone ends in seconds):
# - a named pipe by the name marcador.dat: the game never waits on it; the
#   champions list comes with the line that the score was not saved;
# - marcador.dat locked by another program: the game waits for it with its
#   window alive, and SIGTERM ends it at once in that wait;
# - a file-size limit of 100 bytes (prlimit --fsize=100) at the name entry:
#   the notice, and the table on disk is the old one whole, its champion of
#   500 points still there.
set -euo pipefail
source "$(dirname "$0")/comun.bash"
export QUIMPO_VELOCIDAD=0

# Keys through the title, the read-me, the notices and the verdict until the
# name entry's frames (the outermost in blue) are there.
hasta_el_nombre() {
    local _
    for _ in $(seq 150); do
        captura
        [ "$(tam)" = 640x480 ] && [ "$(pixel 101 101)" = 0000AA ] && return 0
        tecla space
        sleep 0.2
    done
    fallo "no name entry"
}
aviso() { texto 18 14 48; }
# A silent game to the name entry (no shot: 0 points still earn a place), and
# "ana" given there.
hasta_dar_el_nombre() {
    arrancar_juego
    sleep 0.3
    xdotool type --window "$VENTANA" 0
    tecla Return
    hasta_el_nombre
    xdotool type --window "$VENTANA" ana
    tecla Return
}

# ---- a named pipe ----
mkfifo "$CARPETA/marcador.dat"
hasta_dar_el_nombre
hay_aviso() { [ "$(aviso)" = "NO SE PUDO GUARDAR TU PUNTUACION EN MARCADOR.DAT" ]; }
hasta 20 0.2 hay_aviso || fallo "a pipe as the table: no notice on the champions list (row 18: $(aviso))"
[ -p "$CARPETA/marcador.dat" ] || fallo "the pipe is gone"
tecla space
sleep 0.3
tecla n
esperar_fin 10
[ "$ESTADO" = 0 ] || fallo "the game ended with $ESTADO"
rm -f "$CARPETA/marcador.dat" "$CARPETA"/quimpo-*.png
ULTIMA_CAPTURA=-1
echo "ok: a pipe as the table"

# ---- a table locked by another program ----
(cd "$CARPETA" && "$CONSTRUCCION/quimpocero")
antes=$(md5sum <"$CARPETA/marcador.dat")
# The other program: one process that holds the lock until it is killed.
python3 -c 'import fcntl, sys, time
f = open(sys.argv[1]); fcntl.flock(f, fcntl.LOCK_EX); print("held", flush=True); time.sleep(120)' \
    "$CARPETA/marcador.dat" >"$CARPETA/candado" &
candado=$!
for _ in $(seq 100); do [ -s "$CARPETA/candado" ] && break; sleep 0.05; done
[ -s "$CARPETA/candado" ] || fallo "the lock holder did not start"
hasta_dar_el_nombre
sleep 1  # the game waits for the lock (up to 5 s)
kill -0 "$PID_JUEGO" 2>/dev/null || fallo "the game ended by itself"
t0=$(date +%s%N)
kill -TERM "$PID_JUEGO"
esperar_fin 2
ms=$((($(date +%s%N) - t0) / 1000000))
kill "$candado" 2>/dev/null || true
[ "$(md5sum <"$CARPETA/marcador.dat")" = "$antes" ] || fallo "the locked table was changed"
echo "ok: SIGTERM ended the game in $ms ms while it waited for the locked table"

# ---- a file-size limit that stops the table's update short ----
rm -f "$CARPETA/marcador.dat" "$CARPETA"/quimpo-*.png
ULTIMA_CAPTURA=-1
python3 -c 'import struct, sys
r = lambda p, n: struct.pack("<h", p) + n.encode().ljust(20, b"\0")
open(sys.argv[1], "wb").write(b"".join(r(0, "xxxxxxxxxxxx") for _ in range(10)) + r(500, "campeon"))' \
    "$CARPETA/marcador.dat"
antes=$(md5sum <"$CARPETA/marcador.dat")
# The limit holds only while the name is given and the table written: the
# game's own screenshots, which the checks read, are bigger.
arrancar_juego
sleep 0.3
xdotool type --window "$VENTANA" 0
tecla Return
hasta_el_nombre
prlimit --pid "$PID_JUEGO" --fsize=100:unlimited
xdotool type --window "$VENTANA" ana
tecla Return
sleep 2
prlimit --pid "$PID_JUEGO" --fsize=unlimited:unlimited
hasta 20 0.2 hay_aviso || fallo "a short write: no notice on the champions list (row 18: $(aviso))"
[ "$(md5sum <"$CARPETA/marcador.dat")" = "$antes" ] || fallo "a short write tore the table"
tecla space
sleep 0.3
tecla n
esperar_fin 10
[ "$ESTADO" = 0 ] || fallo "the game ended with $ESTADO"
[ "$(md5sum <"$CARPETA/marcador.dat")" = "$antes" ] || fallo "the table was changed at the end"
if ls -A "$CARPETA" | grep -q '^\.marcador'; then fallo "a hidden table was left: $(ls -A "$CARPETA")"; fi
echo "ok: a short write left the old table whole"
