#!/usr/bin/env bash
# The installed game: cmake --install into a temporary prefix puts the
# programs, the data, the icon, the desktop entry and the player's commands in
# their places; quimpo, started from another folder with a fresh home,
# prepares the player's folder and runs the game there (the sound question,
# the read-me found), and nothing lands in the folder it was started from; a
# second start (as quimpo-jugar, recording into a file named from where it was
# started) keeps the champions' file as it was and refreshes the data files;
# quimpocero empties the player's table from anywhere; the installed hall of
# fame server keeps a bench recording, replayed with the installed game.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# comun.bash's game folder becomes the root of everything here; the game
# folder proper is the player's folder, which the launcher makes.
RAIZ=$CARPETA
source "$FUENTE/pruebas/salon/comun.bash"
trap 'parar_servidores; terminar; rm -rf "$RAIZ"' EXIT
fallo() {
    echo "FAIL: $*"
    [ -s "$RAIZ/stderr" ] && { echo "--- the launcher's stderr:"; cat "$RAIZ/stderr"; }
    exit 1
}

# ---- the installation ------------------------------------------------------
P=$RAIZ/prefijo
cmake --install "$CONSTRUCCION" --prefix "$P" >"$RAIZ/instalacion.log" 2>&1 ||
    { cat "$RAIZ/instalacion.log"; fallo "cmake --install failed"; }

for f in bin/quimpo bin/quimpocero bin/quimpo-jugar libexec/quimpo/quimpo libexec/quimpo/quimpocero; do
    [ -x "$P/$f" ] || fallo "$f is not installed as a program"
done
[ "$(readlink "$P/bin/quimpo-jugar")" = quimpo ] || fallo "bin/quimpo-jugar is not a link to quimpo"
# The player's commands are the launchers, the programs proper are the build's.
cmp -s "$P/libexec/quimpo/quimpo" "$BIN/quimpo" || fallo "libexec/quimpo/quimpo is not the built game"
grep -qxF "programas='$P/libexec/quimpo'" "$P/bin/quimpo" || fallo "bin/quimpo does not start libexec/quimpo/"
grep -qxF programa=quimpocero "$P/bin/quimpocero" || fallo "bin/quimpocero is not the reset utility's launcher"
cmp -s "$P/share/quimpo/leeme.doc" "$FUENTE/datos/leeme.doc" || fallo "share/quimpo/leeme.doc differs from datos/"
for f in tmsrmn.fon tmsrmn-licencia.txt; do
    cmp -s "$P/share/quimpo/$f" "$CONSTRUCCION/juego/$f" || fallo "share/quimpo/$f is not the built one"
done

ENTRADA=$P/share/applications/quimpo.desktop
[ -f "$ENTRADA" ] || fallo "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$ENTRADA" || fallo "desktop-file-validate rejects the entry"
fi
[ "$(head -1 "$ENTRADA")" = "[Desktop Entry]" ] || fallo "the entry does not start with its group"
for linea in Type=Application Name=TIROMETRO "Exec=$P/bin/quimpo" Icon=quimpo \
             Terminal=false "Categories=Game;ArcadeGame;"; do
    grep -qxF "$linea" "$ENTRADA" || fallo "the desktop entry lacks '$linea'"
done
grep -q '^Comment=.' "$ENTRADA" || fallo "the desktop entry has no comment"

for lado in 48 96 192; do
    icono=$P/share/icons/hicolor/${lado}x${lado}/apps/quimpo.png
    [ -f "$icono" ] || fallo "no ${lado}x${lado} icon"
    [ "$(identify -format '%m %wx%h' "$icono")" = "PNG ${lado}x${lado}" ] ||
        fallo "$icono is not a ${lado}x${lado} PNG: $(identify "$icono")"
done
# The target face, yellow with its eyes, black pupils and smile, on a
# transparent background, and nothing else of the screen; at every size.
for lado in 48 96 192; do
    icono=$P/share/icons/hicolor/${lado}x${lado}/apps/quimpo.png
    colores=$(convert "$icono" -unique-colors -depth 8 txt: | grep -o '#[0-9A-F]\{8\}' | sort | tr '\n' ' ')
    [ "$colores" = "#00000000 #000000FF #0000AAFF #FFFF55FF #FFFFFFFF " ] ||
        fallo "the ${lado}x${lado} icon's colours: $colores"
    esquinas=$(convert "$icono" -depth 8 -format '%[fx:p{0,0}.a] %[fx:p{0,h-1}.a] %[fx:p{w-1,0}.a] %[fx:p{w-1,h-1}.a]' info:)
    [ "$esquinas" = "0 0 0 0" ] || fallo "the ${lado}x${lado} icon's corners: $esquinas"
done

# ---- the launcher, in a fresh home -------------------------------------------
export HOME=$RAIZ/casa
unset XDG_DATA_HOME
mkdir -p "$HOME"
JUGADOR=$HOME/.local/share/quimpo

# Starts the installed command $1 (and its arguments) from some other folder,
# as the desktop's entry or a terminal does. The launcher becomes the game
# (exec).
DESDE=$RAIZ/desde
mkdir -p "$DESDE"
lanzar() {
    (cd "$DESDE" && exec "$@" 2>"$RAIZ/stderr") &
    PID_JUEGO=$!
    VENTANA=$(timeout 20 xdotool search --sync --name '^TIROMETRO$' | head -1) ||
        fallo "no window titled TIROMETRO"
    [ -n "$VENTANA" ] || fallo "no window titled TIROMETRO"
    # Screenshots land in the game's current directory: the player's folder.
    CARPETA=$JUGADOR
}

# The sound question, pixel for pixel as the bench shows it.
ver_pregunta() {
    hasta 40 0.25 es_pregunta || fallo "no screenshot showed the sound question (last: $(identify "$FOTO"))"
}

cerrar() {
    cerrar_ventana
    esperar_fin 5
    [ "$ESTADO" = 0 ] || fallo "closing the window gave exit status $ESTADO"
}

lanzar "$P/bin/quimpo"
for f in leeme.doc tmsrmn.fon tmsrmn-licencia.txt; do
    cmp -s "$JUGADOR/$f" "$P/share/quimpo/$f" || fallo "the player's folder did not get $f"
done
[ -f "$JUGADOR/marcador.dat" ] || fallo "the player's folder has no marcador.dat"
[ "$(stat -c %s "$JUGADOR/marcador.dat")" = 242 ] ||
    fallo "marcador.dat has $(stat -c %s "$JUGADOR/marcador.dat") bytes, not 242"
ver_pregunta
# On to the read-me: the game found it in its folder.
tecla 0
tecla Return
hasta 60 0.3 es_titulo || fallo "no title"
tecla space
hasta 20 0.3 es_leeme || fallo "the read-me did not show (last: $(identify "$FOTO"))"
cerrar
[ -f "$JUGADOR/ultima.qgr" ] || fallo "the run's recording is not in the player's folder"
[ -z "$(ls -A "$DESDE")" ] || fallo "something landed in the folder quimpo was started from: $(ls -A "$DESDE")"
echo "ok: installed, started from elsewhere into a fresh folder, question and read-me seen, closed with status 0"

# ---- again, over champions ---------------------------------------------------
# Eleven records of 22 bytes: the points (16 bits, low byte first) and the
# name in 20 bytes; ten champions and the blank last one.
python3 - "$JUGADOR/marcador.dat" <<'PY'
import struct, sys
nombres = ["ANA", "BEGO", "CARLOS", "DIANA", "ELENA", "FELIX", "GUMO", "HUGO", "INES", "JUAN"]
with open(sys.argv[1], "wb") as f:
    for i, n in enumerate(nombres):
        f.write(struct.pack("<h20s", 900 - 75 * i, n.encode()))
    f.write(struct.pack("<h20s", 0, b"xxxxxxxxxxxx"))
PY
cp "$JUGADOR/marcador.dat" "$RAIZ/campeones.dat"
# A stale read-me in the folder: the launcher refreshes it.
echo viejo >"$JUGADOR/leeme.doc"

# The same folder, now named through XDG_DATA_HOME; a recording named from
# where the command was started.
export XDG_DATA_HOME=$HOME/.local/share
lanzar "$P/bin/quimpo-jugar" --grabar partida.qgr
ver_pregunta
cerrar
cmp "$JUGADOR/marcador.dat" "$RAIZ/campeones.dat" || fallo "the launcher changed an existing marcador.dat"
cmp -s "$JUGADOR/leeme.doc" "$P/share/quimpo/leeme.doc" || fallo "the launcher did not refresh leeme.doc"
[ -s "$DESDE/partida.qgr" ] || fallo "--grabar partida.qgr did not record into the folder it was started from"
echo "ok: a second start kept the champions byte for byte, refreshed the read-me, recorded where it was told"

# ---- the launcher empties the player's table, not the current folder's -------
mkdir -p "$RAIZ/otra"
echo "no es del juego" >"$RAIZ/otra/marcador.dat"
(cd "$RAIZ/otra" && "$P/bin/quimpo-jugar" --vaciar-campeones </dev/null) >"$RAIZ/vaciar.log" 2>&1 ||
    { cat "$RAIZ/vaciar.log"; fallo "quimpo-jugar --vaciar-campeones failed"; }
[ "$(cat "$RAIZ/otra/marcador.dat")" = "no es del juego" ] ||
    fallo "--vaciar-campeones touched the current folder's marcador.dat"
blanco='\0\0xxxxxxxxxxxx\0\0\0\0\0\0\0\0'
cmp -s "$JUGADOR/marcador.dat" <(printf "$blanco%.0s" $(seq 11)) ||
    fallo "--vaciar-campeones did not empty the player's table"
# An unknown word after it is the reset utility's mistake: nothing is emptied.
cp "$RAIZ/campeones.dat" "$JUGADOR/marcador.dat"
estado=0
"$P/bin/quimpo-jugar" --vaciar-campeones --todo </dev/null >/dev/null 2>&1 || estado=$?
[ "$estado" = 2 ] || fallo "--vaciar-campeones --todo gave status $estado, not 2"
cmp -s "$JUGADOR/marcador.dat" "$RAIZ/campeones.dat" || fallo "a refused reset changed the table"
# The installed quimpocero is the same: the player's table, from anywhere.
(cd "$RAIZ/otra" && "$P/bin/quimpocero" </dev/null) >"$RAIZ/vaciar.log" 2>&1 ||
    { cat "$RAIZ/vaciar.log"; fallo "quimpocero failed"; }
[ "$(cat "$RAIZ/otra/marcador.dat")" = "no es del juego" ] ||
    fallo "quimpocero touched the current folder's marcador.dat"
cmp -s "$JUGADOR/marcador.dat" <(printf "$blanco%.0s" $(seq 11)) ||
    fallo "quimpocero did not empty the player's table"
echo "ok: quimpo-jugar --vaciar-campeones and quimpocero empty the player's table and nothing else"

# ---- the hall of fame server, installed ----------------------------------------
# Its command starts the server proper beside the installed game, which has no
# data beside it (nor, installed into this prefix, where it was configured to
# look): a bench recording holds only when each replay is given the data.
for f in bin/quimpo-salon libexec/quimpo/quimpo-salon; do
    [ -x "$P/$f" ] || fallo "$f is not installed as a program"
done
cmp -s "$P/libexec/quimpo/quimpo-salon" "$CONSTRUCCION/juego/quimpo-salon" || fallo "libexec/quimpo/quimpo-salon is not the built server"
for m in man6 es/man6; do
    [ -s "$P/share/man/$m/quimpo-salon.6.gz" ] || fallo "no manual page $m/quimpo-salon.6.gz"
done
mkdir -p "$RAIZ/banco"
cp "$P/share/quimpo/leeme.doc" "$P/share/quimpo/tmsrmn.fon" "$RAIZ/banco/"
"$CONSTRUCCION/pruebas/grabar_campeon" grabar "$RAIZ/banco" ana "$RAIZ/campeon.qgr" >"$RAIZ/campeon.puntos" ||
    fallo "the bench did not record"
puntos=$(sed -n 's/^partida 1: \([0-9]*\) puntos$/\1/p' "$RAIZ/campeon.puntos")
salon=$P/bin/quimpo-salon T=$RAIZ
arrancar --base "$RAIZ/salon.db"
respuesta=$(curl -s --max-time 60 -H 'Accept: text/plain' -H 'Content-Type: application/octet-stream' \
    --data-binary "@$RAIZ/campeon.qgr" "$url/grabaciones")
grep -qx "Partida 1: $puntos puntos" <<<"$respuesta" && grep -qx "Campeón: ana" <<<"$respuesta" ||
    fallo "the installed server did not keep a bench recording: $respuesta"
parar_servidores
echo "ok: the installed quimpo-salon replays with the installed game and data, and keeps a bench recording"

# ---- uninstalling, as the README says: every installed file goes ---------------
xargs -d '\n' rm -f <"$CONSTRUCCION/install_manifest.txt"
restos=$(find "$P" ! -type d)
[ -z "$restos" ] || fallo "left after uninstalling: $restos"
echo "ok: the install manifest names every installed file"
