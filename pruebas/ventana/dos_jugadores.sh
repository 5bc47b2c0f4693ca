#!/usr/bin/env bash
# Two copies of the game in one folder, as a double click too many gives: both
# reach the name entry with the same table read; the first writes its
# champion, then the second writes its own, and both champions are in the
# table and on the second one's list. At full speed (QUIMPO_VELOCIDAD=0) a
# match left alone ends in seconds with 0 points; the table's lowest entries
# hold -15 so that both scores take a place.
set -euo pipefail
source "$(dirname "$0")/comun.bash"
export QUIMPO_VELOCIDAD=0

python3 - "$CARPETA/marcador.dat" <<'PY'
import struct, sys
reg = lambda p, n: struct.pack('<h', p) + (n.encode() + b'\0').ljust(20, b'\0')
open(sys.argv[1], 'wb').write(reg(-15, 'uno') * 10 + reg(0, 'xxxxxxxxxxxx'))
PY
cp "$FUENTE/datos/leeme.doc" "$CARPETA/"
# Each window takes the focus from the other: neither may pause for it.
mkdir -p "$XDG_CONFIG_HOME/quimpo"
echo "pausa_sin_foco = no" >"$XDG_CONFIG_HOME/quimpo/quimpo.conf"

# Starts one copy; sets PID and VENTANA_COPIA.
arrancar_copia() {
    (cd "$CARPETA" && exec "$BIN/quimpo" 2>>"$CARPETA/stderr") &
    local pid=$! v=
    for _ in $(seq 200); do
        v=$(xdotool search --all --pid "$pid" --name '^TIROMETRO$' 2>/dev/null | head -1) && [ -n "$v" ] && break
        sleep 0.05
    done
    [ -n "$v" ] || fallo "copy $pid has no window"
    PID=$pid
    VENTANA_COPIA=$v
}
# What window $1 shows: side by side at 640 x 480, each is the screen pixel
# for pixel.
foto_de() {
    import -window "$1" "$CARPETA/$2.png"
    FOTO=$CARPETA/$2.png
}
# Keys to window $1 until its name entry's frames (outermost in blue) show.
hasta_el_nombre() {
    for _ in $(seq 150); do
        foto_de "$1" nombre
        [ "$(pixel 101 101)" = 0000AA ] && return 0
        xdotool key --window "$1" space
        sleep 0.2
    done
    cp "$FOTO" "$CONSTRUCCION/dos_jugadores.obtenido.png"
    fallo "window $1: no name entry"
}

pid_a= pid_b=
trap 'for p in $pid_a $pid_b; do kill -KILL "$p" 2>/dev/null || true; done; terminar' EXIT
arrancar_copia
pid_a=$PID ventana_a=$VENTANA_COPIA
arrancar_copia
pid_b=$PID ventana_b=$VENTANA_COPIA
xdotool windowsize "$ventana_a" 640 480 windowmove "$ventana_a" 0 0
xdotool windowsize "$ventana_b" 640 480 windowmove "$ventana_b" 800 0
sleep 0.5
for v in "$ventana_a" "$ventana_b"; do
    xdotool type --window "$v" 0
    xdotool key --window "$v" Return
done
hasta_el_nombre "$ventana_a"
hasta_el_nombre "$ventana_b"

# The champions' list that window $1 shows, its ten names in a row.
lista_de() {
    foto_de "$1" lista
    for f in $(seq 7 16); do texto "$f" 14 3; done | tr '\n' ' '
}
# Waits up to 15 s for window $1 to show the list $2; sets LISTA to the last seen.
esperar_lista() {
    for _ in $(seq 75); do
        LISTA=$(lista_de "$1")
        [ "$LISTA" = "$2" ] && return 0
        sleep 0.2
    done
    return 1
}

# The first to finish: its champion is written once its list shows it.
xdotool type --window "$ventana_a" ana
xdotool key --window "$ventana_a" Return
esperar_lista "$ventana_a" "ANA UNO UNO UNO UNO UNO UNO UNO UNO UNO " ||
    fallo "the first one's list: $LISTA"
# Then the second, which read the table before ana was in it.
xdotool type --window "$ventana_b" bea
xdotool key --window "$ventana_b" Return
esperar_lista "$ventana_b" "ANA BEA UNO UNO UNO UNO UNO UNO UNO UNO " ||
    fallo "the second one's list: $LISTA"
tabla=$(python3 - "$CARPETA/marcador.dat" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
print(' '.join('%d:%s' % (struct.unpack('<h', b[i:i+2])[0], b[i+2:i+22].split(b'\0')[0].decode())
               for i in range(0, len(b), 22)))
PY
)
[ "$tabla" = "-15:uno -15:uno -15:uno -15:uno -15:uno -15:uno -15:uno -15:uno 0:bea 0:ana 0:xxxxxxxxxxxx" ] ||
    fallo "the table after both: $tabla"
for v in "$ventana_a" "$ventana_b"; do
    xdotool key --window "$v" space
    sleep 0.3
    xdotool key --window "$v" n
done
for p in "$pid_a" "$pid_b"; do
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$p" 2>/dev/null && fallo "copy $p did not end"
    wait "$p" || fallo "copy $p ended with $?"
done
echo "ok: both champions kept: $tabla"
