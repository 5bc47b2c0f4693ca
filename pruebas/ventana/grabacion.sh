#!/usr/bin/env bash
# A run in a real window records itself, and the recording replays it exactly.
# The run, in a game folder prepared as ./jugar prepares it: the sound
# question, the title, the read-me, a match with mouse moves and shots aimed
# until a hit, its lost lives, verdict, name entry (a champion is written),
# champions and the replay question, with F12 screenshots all along. Then:
# - the recording replays with no window: every checksum matches, it prints
#   the match's score, the table of champions the window run wrote, byte for
#   byte, and status 0; the player's marcador.dat (now another) and ultima.qgr
#   stay as they are, through every replay below;
# - so it does from another folder (the data files from the recording's
#   folder, or the program's); with neither, it names the missing file;
# - replayed in a window at ten times the pace, it takes the same screenshots
#   at the same points, each the window run's pixel for pixel, into the folder
#   named for them, none into the player's folder;
# - Escape ends a replay in the window with status 0; the player's own F12
#   meanwhile is the one picture in the player's folder;
# - damaged recordings end with status 2 and one line, show nothing and write
#   nothing.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

[ -f "$QUIMPO_TABLA_VGA" ] || fallo "no $QUIMPO_TABLA_VGA: build the project first"
puntos() { texto 6 18 3; }
hexa() { od -An -tx1 -v "$1" | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//'; }

# ---- the window run ----------------------------------------------------------------

arrancar_como_jugador
paso "window $VENTANA, game folder $JUEGO"
hasta 40 0.25 es_pregunta || fallo "no sound question"
xdotool type --window "$VENTANA" 0
tecla Return
hasta 60 0.3 es_titulo || fallo "no title"
tecla space
hasta 20 0.3 es_leeme || fallo "no read-me"
xdotool mousemove --window "$VENTANA" 401 700
sleep 0.2
tecla space
paso "question, title, read-me"

# The first descent: the mouse moves and fires, nobody hits.
for x in 200 900 600; do
    xdotool mousemove --window "$VENTANA" "$x" 700
    sleep 0.3
    xdotool click --window "$VENTANA" 1
    sleep 0.3
done
hasta 120 0.4 es_aviso || fallo "no notice of the first life"
tecla space
paso "first life lost"
pantalla apuntar "$VENTANA" "$JUEGO" 1280 960 15 >"$CARPETA/apuntar" || { cat "$CARPETA/apuntar"; fallo "no hit"; }
ULTIMA_CAPTURA=$(($(ls "$JUEGO"/quimpo-*.png | wc -l) - 1))
captura
[ "$(puntos)" = 015 ] || fallo "points $(puntos) after the hit"
paso "a hit"
# The lives that are left go, each notice with a key.
aviso_o_veredicto() { es_aviso || es_veredicto; }
for _ in 1 2 3; do
    hasta 150 0.4 aviso_o_veredicto || fallo "neither a notice nor the verdict"
    es_veredicto && break
    tecla space
    sleep 0.3
done
es_veredicto || { hasta 150 0.4 es_veredicto || fallo "no verdict"; }
paso "the verdict"
tecla space
sleep 0.5
xdotool type --window "$VENTANA" eva
es_nombre() { [ "$(tam)" = 640x480 ] && [ "$(texto 14 20 3)" = eva ]; }
hasta 10 0.3 es_nombre || fallo "no name entry"
tecla Return
es_lista() { [ "$(tam)" = 640x480 ] && texto 1 1 80 | grep -q .; }
sleep 0.5
captura
tecla space
es_otra() { [ "$(tam)" = 640x400 ] && [ "$(texto 2 9 21)" = "OTRA PARTIDITA: (S/N)" ]; }
hasta 10 0.3 es_otra || fallo "no replay question"
xdotool type --window "$VENTANA" n
esperar_fin 10
[ "$ESTADO" = 0 ] || fallo "the window run ended with status $ESTADO"
fotos=$(ls "$JUEGO"/quimpo-*.png | wc -l)
paso "the window run ended with status 0, $fotos screenshots"

[ -s "$JUEGO/ultima.qgr" ] || fallo "the run left no ultima.qgr"
cp "$JUEGO/ultima.qgr" "$CARPETA/grabada.qgr"
cp "$JUEGO/marcador.dat" "$CARPETA/marcador.ventana"
hexa "$CARPETA/marcador.ventana" | grep -q "0f 00 65 76 61 00" || fallo "the window run wrote no champion"
mkdir "$CARPETA/fotos"
mv "$JUEGO"/quimpo-*.png "$CARPETA/fotos/"
paso "recording: $(stat -c %s "$JUEGO/ultima.qgr") bytes"

# ---- the replay with no window -----------------------------------------------------------

# The player's table is now another than the recorded run's, before or after:
# a replay neither reads it (its checksums would differ) nor writes it.
head -c 242 /dev/zero | tr '\0' 'A' >"$JUEGO/marcador.dat"
cp "$JUEGO/marcador.dat" "$CARPETA/marcador.jugador"
intacto() {
    cmp -s "$JUEGO/marcador.dat" "$CARPETA/marcador.jugador" || fallo "$1 changed marcador.dat"
    cmp -s "$JUEGO/ultima.qgr" "$CARPETA/grabada.qgr" || fallo "$1 changed ultima.qgr"
}
antes=$(date +%s%N)
(cd "$JUEGO" && exec "$BIN/quimpo" --reproducir ultima.qgr --sin-ventana >"$CARPETA/salida" 2>"$CARPETA/errores") ||
    { cat "$CARPETA/salida" "$CARPETA/errores"; fallo "the headless replay ended with status $?"; }
ms=$((($(date +%s%N) - antes) / 1000000))
[ ! -s "$CARPETA/errores" ] || { cat "$CARPETA/errores"; fallo "the headless replay wrote on stderr"; }
esperado="partida 1: 15 puntos
tabla de campeones: $(hexa "$CARPETA/marcador.ventana")
estado de salida 0"
[ "$(cat "$CARPETA/salida")" = "$esperado" ] || fallo "the headless replay printed
$(cat "$CARPETA/salida")
and should print
$esperado"
intacto "the headless replay"
paso "headless replay in $ms ms: every checksum matched, the table the window run wrote"

# From any other folder the same: the game's data files come from where the
# recording was made, or from the program's own folder; a copy of the program
# with neither says which file is missing, not that the recording is wrong.
(cd / && exec "$BIN/quimpo" --reproducir "$JUEGO/ultima.qgr" --sin-ventana >"$CARPETA/salida" 2>"$CARPETA/errores") ||
    { cat "$CARPETA/salida" "$CARPETA/errores"; fallo "the headless replay from / ended with status $?"; }
[ "$(cat "$CARPETA/salida")" = "$esperado" ] || fallo "the headless replay from / printed $(cat "$CARPETA/salida")"
mkdir "$CARPETA/suelta" "$CARPETA/programa"
cp "$CARPETA/grabada.qgr" "$CARPETA/suelta/partida.qgr"
(cd "$CARPETA" && exec "$DATOS_JUEGO/quimpo" --reproducir suelta/partida.qgr --sin-ventana >"$CARPETA/salida" 2>"$CARPETA/errores") ||
    { cat "$CARPETA/salida" "$CARPETA/errores"; fallo "a recording alone in a folder replayed with status $?"; }
[ "$(cat "$CARPETA/salida")" = "$esperado" ] || fallo "a recording alone in a folder printed $(cat "$CARPETA/salida")"
# (Unless the game is installed on this machine: then its data folder serves.)
instalados=$(sed -n 's/^QUIMPO_DATOS:PATH=//p' "$CONSTRUCCION/CMakeCache.txt")
if [ -n "$instalados" ] && [ ! -e "$instalados/leeme.doc" ]; then
    cp "$BIN/quimpo" "$CARPETA/programa/"
    rc=0
    (cd "$CARPETA" && exec "$CARPETA/programa/quimpo" --reproducir suelta/partida.qgr --sin-ventana >"$CARPETA/salida" 2>"$CARPETA/errores") || rc=$?
    [ "$rc" = 3 ] || fallo "a replay with no data files ended with status $rc"
    grep -q 'falta el archivo del juego leeme.doc' "$CARPETA/errores" || fallo "a replay with no data files said: $(cat "$CARPETA/errores")"
    ! grep -q 'difiere' "$CARPETA/errores" || fallo "a replay with no data files blamed the recording: $(cat "$CARPETA/errores")"
fi
intacto "the replays from other folders"
paso "replays from other folders: the data files found, or the missing one named"

# ---- the replay in a window ------------------------------------------------------------

# The recorded screenshots are taken again, into the folder named for them:
# none lands in the player's folder.
mkdir "$CARPETA/otra_vez"
(cd "$JUEGO" && exec env QUIMPO_VELOCIDAD=1000 QUIMPO_FOTOS_REPRODUCCION="$CARPETA/otra_vez" "$BIN/quimpo" --reproducir ultima.qgr 2>"$CARPETA/stderr") &
PID_JUEGO=$!
esperar_fin 120
[ "$ESTADO" = 0 ] || fallo "the replay in the window ended with status $ESTADO"
[ ! -s "$CARPETA/stderr" ] || fallo "the replay in the window wrote on stderr"
! ls "$JUEGO"/quimpo-*.png >/dev/null 2>&1 || fallo "the replay wrote recorded screenshots into the player's folder"
otras=$(ls "$CARPETA"/otra_vez/quimpo-*.png 2>/dev/null | wc -l)
[ "$otras" = "$fotos" ] || fallo "the replay took $otras screenshots, the run $fotos"
distintas=
for f in "$CARPETA"/fotos/quimpo-*.png; do
    d=$(diferencia "$f" "$CARPETA/otra_vez/$(basename "$f")")
    [ "$d" = 0 ] && continue
    cp "$CARPETA/otra_vez/$(basename "$f")" "$CONSTRUCCION/grabacion-$(basename "$f" .png).obtenido.png"
    cp "$f" "$CONSTRUCCION/grabacion-$(basename "$f" .png).esperado.png"
    distintas="$distintas $(basename "$f" .png) ($d pixels)"
done
[ -z "$distintas" ] || { cp "$CARPETA/grabada.qgr" "$CONSTRUCCION/grabacion-ultima.qgr"; fallo "screenshots of the replay differ from the run's:$distintas (the recording: $CONSTRUCCION/grabacion-ultima.qgr)"; }
intacto "the replay in the window"
paso "replay in a window: the same $fotos screenshots, pixel for pixel, none in the player's folder"

# A replay takes no input: in its match the pointer is free (not kept in the
# window, as in a match played). Escape ends it with status 0.
(cd "$JUEGO" && exec "$BIN/quimpo" --reproducir ultima.qgr 2>"$CARPETA/stderr") &
PID_JUEGO=$!
VENTANA=$(timeout 20 xdotool search --sync --name '^TIROMETRO$' | head -1) || fallo "no replay window"
for _ in $(seq 100); do [ -n "$(pantalla canon_en_ventana "$VENTANA")" ] && break; sleep 0.2; done
[ -n "$(pantalla canon_en_ventana "$VENTANA")" ] || fallo "the replay showed no match"
sleep 0.3
xdotool mousemove 3 3
sleep 0.3
[ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:3 y:3" ] ||
    fallo "in a replay's match the pointer is kept: $(xdotool getmouselocation)"
# The player's own F12 during a replay is the player's picture.
xdotool key --window "$VENTANA" F12
for _ in $(seq 100); do [ -s "$JUEGO/quimpo-0000.png" ] && break; sleep 0.05; done
tecla Escape
esperar_fin 10
[ "$ESTADO" = 0 ] || fallo "Escape ended the replay with status $ESTADO"
intacto "a replay ended by Escape"
[ "$(ls "$JUEGO"/quimpo-*.png 2>/dev/null | wc -l)" = 1 ] ||
    fallo "the player's F12 in a replay: $(ls "$JUEGO"/quimpo-*.png 2>/dev/null | wc -l) pictures in the player's folder, not 1"
rm -f "$JUEGO"/quimpo-*.png
paso "a replay's match leaves the pointer free; Escape ends a replay with status 0; the player's F12 in it is the player's one picture"

# ---- damaged recordings ------------------------------------------------------------------

g="$CARPETA/grabada.qgr"
t=$(stat -c %s "$g")
danada="$CARPETA/danada.qgr"
danar() {
    case "$1" in
        vacia) : >"$danada" ;;
        cortada) head -c 20 "$g" >"$danada" ;;  # inside its header
        volteada)  # the middle byte, every bit of it turned (a byte that is 0xFF already changes too)
            cp "$g" "$danada"
            b=$(od -An -tu1 -j $((t / 2)) -N1 "$g" | tr -d ' ')
            printf "\\$(printf '%03o' $((255 - b)))" | dd of="$danada" bs=1 seek=$((t / 2)) conv=notrunc status=none
            ! cmp -s "$g" "$danada" || fallo "the turned byte left the recording as it was" ;;
        magia) cp "$g" "$danada"; printf 'X' | dd of="$danada" bs=1 seek=0 conv=notrunc status=none ;;
        version) cp "$g" "$danada"; printf '\x02' | dd of="$danada" bs=1 seek=4 conv=notrunc status=none ;;
        enorme) cp "$g" "$danada"; printf '\xff\xff\xff\xff' | dd of="$danada" bs=1 seek=7 conv=notrunc status=none ;;
        texto) cp "$FUENTE/datos/leeme.doc" "$danada" ;;
        ninguna) rm -f "$danada" ;;
    esac
}
for caso in vacia cortada volteada magia version enorme texto ninguna; do
    for modo in --sin-ventana ""; do
        danar "$caso"
        rc=0
        (cd "$JUEGO" && exec timeout 10 "$BIN/quimpo" --reproducir "$danada" $modo >"$CARPETA/salida" 2>"$CARPETA/errores") || rc=$?
        [ "$rc" = 2 ] || {
            cp "$danada" "$CONSTRUCCION/grabacion-$caso.qgr"
            cp "$g" "$CONSTRUCCION/grabacion-buena.qgr"
            fallo "$caso recording ($modo): status $rc, not 2: $(cat "$CARPETA/errores") (the files: $CONSTRUCCION/grabacion-$caso.qgr, $CONSTRUCCION/grabacion-buena.qgr)"
        }
        [ "$(wc -l <"$CARPETA/errores")" = 1 ] || fallo "$caso recording ($modo): stderr is not one line: $(cat "$CARPETA/errores")"
        [ ! -s "$CARPETA/salida" ] || fallo "$caso recording ($modo): something on stdout"
        ! ls "$JUEGO"/quimpo-*.png >/dev/null 2>&1 || fallo "$caso recording ($modo): a screenshot was written"
        intacto "a $caso recording"
        echo "  $caso ($modo): $(cat "$CARPETA/errores")"
    done
done
paso "damaged recordings: status 2, one line, nothing written"

# A recording cut inside its last chunk (a disk that filled as the run wrote
# it) replays up to its last whole chunk, as an interrupted one.
# (Beside the game's data files, as the player's own recordings are.)
head -c $((t - 3)) "$g" >"$JUEGO/cortada.qgr"
rc=0
(cd "$JUEGO" && exec timeout 60 "$BIN/quimpo" --reproducir cortada.qgr --sin-ventana >"$CARPETA/salida" 2>"$CARPETA/errores") || rc=$?
rm -f "$JUEGO/cortada.qgr"
[ "$rc" = 0 ] || fallo "a recording cut in its last chunk: status $rc: $(cat "$CARPETA/errores")"
grep -q "la grabación está cortada" "$CARPETA/salida" || fallo "a recording cut in its last chunk: not said: $(cat "$CARPETA/salida")"
[ ! -s "$CARPETA/errores" ] || fallo "a recording cut in its last chunk: $(cat "$CARPETA/errores")"
intacto "a recording cut in its last chunk"
paso "a recording cut in its last chunk replays as an interrupted one"

# --grabar never names the game's own files nor a link, a pipe or a device:
# one line, status 2, no window, nothing written.
ln -sf marcador.dat "$JUEGO/enlace.qgr"
rm -f "$JUEGO/tubo.qgr" && mkfifo "$JUEGO/tubo.qgr"
for destino in marcador.dat MARCADOR.DAT leeme.doc enlace.qgr tubo.qgr /dev/full; do
    rc=0
    (cd "$JUEGO" && exec timeout 10 "$BIN/quimpo" --grabar "$destino" >"$CARPETA/salida" 2>"$CARPETA/errores") || rc=$?
    [ "$rc" = 2 ] || fallo "--grabar $destino: status $rc, not 2"
    [ "$(wc -l <"$CARPETA/errores")" = 1 ] || fallo "--grabar $destino: stderr is not one line: $(cat "$CARPETA/errores")"
    intacto "--grabar $destino"
    echo "  --grabar $destino: $(cat "$CARPETA/errores")"
done
[ -L "$JUEGO/enlace.qgr" ] && [ -p "$JUEGO/tubo.qgr" ] || fallo "--grabar changed a link or a pipe"
rm -f "$JUEGO/enlace.qgr" "$JUEGO/tubo.qgr"
paso "--grabar refuses the game's files and special files"
echo ok
