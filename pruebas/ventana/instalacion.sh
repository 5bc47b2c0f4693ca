#!/usr/bin/env bash
# The installed game: cmake --install into a temporary prefix puts the
# programs, the data, the icon, the desktop entry and the launcher in their
# places; the launcher, with a fresh home, prepares the player's folder and
# starts the game there at the sound question; a second start keeps the
# champions' file as it was and refreshes the data files.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

# comun.bash's game folder becomes the root of everything here; the game
# folder proper is the player's folder, which the launcher makes.
RAIZ=$CARPETA
trap 'terminar; rm -rf "$RAIZ"' EXIT
fallo() {
    echo "FAIL: $*"
    [ -s "$RAIZ/stderr" ] && { echo "--- the launcher's stderr:"; cat "$RAIZ/stderr"; }
    exit 1
}

# ---- the installation ------------------------------------------------------
P=$RAIZ/prefijo
cmake --install "$CONSTRUCCION" --prefix "$P" >"$RAIZ/instalacion.log" 2>&1 ||
    { cat "$RAIZ/instalacion.log"; fallo "cmake --install failed"; }

for f in bin/quimpo bin/quimpocero bin/quimpo-jugar; do
    [ -x "$P/$f" ] || fallo "$f is not installed as a program"
done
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
for linea in Type=Application Name=TIROMETRO "Exec=$P/bin/quimpo-jugar" Icon=quimpo \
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

# Starts the installed launcher from the desktop's point of view: the entry's
# Exec, from some other folder. The launcher becomes the game (exec).
lanzar() {
    (cd / && exec "$P/bin/quimpo-jugar" 2>"$RAIZ/stderr") &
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

lanzar
for f in leeme.doc tmsrmn.fon tmsrmn-licencia.txt; do
    cmp -s "$JUGADOR/$f" "$P/share/quimpo/$f" || fallo "the player's folder did not get $f"
done
[ -f "$JUGADOR/marcador.dat" ] || fallo "the player's folder has no marcador.dat"
[ "$(stat -c %s "$JUGADOR/marcador.dat")" = 242 ] ||
    fallo "marcador.dat has $(stat -c %s "$JUGADOR/marcador.dat") bytes, not 242"
ver_pregunta
cerrar
echo "ok: installed, launched into a fresh folder, question seen, closed with status 0"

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

# The same folder, now named through XDG_DATA_HOME.
export XDG_DATA_HOME=$HOME/.local/share
lanzar
ver_pregunta
cerrar
cmp "$JUGADOR/marcador.dat" "$RAIZ/campeones.dat" || fallo "the launcher changed an existing marcador.dat"
cmp -s "$JUGADOR/leeme.doc" "$P/share/quimpo/leeme.doc" || fallo "the launcher did not refresh leeme.doc"
echo "ok: a second start kept the champions byte for byte and refreshed the read-me"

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
echo "ok: quimpo-jugar --vaciar-campeones empties the player's table and nothing else"

# ---- uninstalling, as the README says: every installed file goes ---------------
xargs -d '\n' rm -f <"$CONSTRUCCION/install_manifest.txt"
restos=$(find "$P" ! -type d)
[ -z "$restos" ] || fallo "left after uninstalling: $restos"
echo "ok: the install manifest names every installed file"
