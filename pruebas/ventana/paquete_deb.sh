#!/usr/bin/env bash
# The Debian package: herramientas/paquete_deb.sh builds it; it is named after
# the project's version, depends on the libraries the programs link, lintian
# finds no error in it, its metainfo validates; unpacked with dpkg -x into a
# throwaway root, the installed quimpo (its folders pointed into that root)
# starts the installed game at the sound question, and the installed hall of
# fame server keeps a bench recording, replayed with the installed game.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

RAIZ=$CARPETA
source "$FUENTE/pruebas/salon/comun.bash"
trap 'parar_servidores; terminar; rm -rf "$RAIZ"' EXIT

version=$(sed -n 's/^project(quimpo VERSION \([0-9.]*\).*/\1/p' "$FUENTE/CMakeLists.txt")
[ -n "$version" ] || fallo "no version in CMakeLists.txt"
deb=$(CMAKE_BUILD_PARALLEL_LEVEL=4 bash "$FUENTE/herramientas/paquete_deb.sh" "$CONSTRUCCION/paquete-deb" | tail -1) ||
    fallo "herramientas/paquete_deb.sh failed"
[ "$(basename "$deb")" = "quimpo_${version}_$(dpkg --print-architecture).deb" ] ||
    fallo "the package is named $(basename "$deb")"

depende=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libc6 libstdc++6 libsqlite3-0 libpq5; do
    grep -q "\b$p\b" <<<"$depende" || fallo "the package does not depend on $p: $depende"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fallo "the package's section is not games"

# lintian: no error (its warnings are listed in the README).
lintian --tag-display-limit 0 "$deb" >"$RAIZ/lintian" 2>&1 || true
cat "$RAIZ/lintian"
! grep -q '^E:' "$RAIZ/lintian" || fallo "lintian reports errors"

R=$RAIZ/raiz
dpkg -x "$deb" "$R"
for f in usr/games/quimpo usr/games/quimpocero usr/games/quimpo-jugar usr/games/quimpo-salon \
         usr/lib/games/quimpo/quimpo usr/lib/games/quimpo/quimpocero usr/lib/games/quimpo/quimpo-salon; do
    [ -x "$R/$f" ] || fallo "$f is not in the package as a program"
done
[ "$(readlink "$R/usr/games/quimpo-jugar")" = quimpo ] || fallo "/usr/games/quimpo-jugar is not a link to quimpo"
for f in usr/share/quimpo/leeme.doc usr/share/quimpo/tmsrmn.fon usr/share/applications/quimpo.desktop \
         usr/share/icons/hicolor/48x48/apps/quimpo.png usr/share/doc/quimpo/copyright \
         usr/share/man/man6/quimpo.6.gz usr/share/man/man6/quimpocero.6.gz \
         usr/share/man/es/man6/quimpo.6.gz usr/share/man/es/man6/quimpocero.6.gz \
         usr/share/man/man6/quimpo-jugar.6.gz usr/share/man/man6/quimpo-salon.6.gz \
         usr/share/man/es/man6/quimpo-salon.6.gz; do
    [ -s "$R/$f" ] || fallo "$f is not in the package"
done
grep -qxF Exec=/usr/games/quimpo "$R/usr/share/applications/quimpo.desktop" ||
    fallo "the desktop entry does not start /usr/games/quimpo"
metainfo=$(ls "$R"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fallo "appstreamcli rejects $metainfo"
# The manual pages read without a warning, in both languages.
for m in "$R"/usr/share/man/man6/quimpo.6.gz "$R"/usr/share/man/es/man6/quimpocero.6.gz \
         "$R"/usr/share/man/{,es/}man6/quimpo-salon.6.gz; do
    avisos=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$m" 2>&1 >/dev/null)
    [ -z "$avisos" ] || fallo "man warns on $m: $avisos"
done
# Nothing in the game links what the package does not depend on.
for p in quimpo quimpo-salon; do
    ldd "$R/usr/lib/games/quimpo/$p" | grep -q 'not found' && fallo "the installed $p misses a library"
done
# What the game names of the installed data is where the package puts it.
otros=$(grep -aoE '/[[:alnum:]/._-]*/share/quimpo' "$R/usr/lib/games/quimpo/quimpo" | grep -vxF /usr/share/quimpo || true)
[ -z "$otros" ] || fallo "the installed game names its data at $otros"

# ---- the installed game, at the sound question --------------------------------
# The launcher names the system's folders; here they are inside the root.
sed -e "s|^programas='/usr/lib/games/quimpo'$|programas='$R/usr/lib/games/quimpo'|" \
    -e "s|^datos='/usr/share/quimpo'$|datos='$R/usr/share/quimpo'|" \
    "$R/usr/games/quimpo" >"$RAIZ/quimpo"
grep -qxF "programas='$R/usr/lib/games/quimpo'" "$RAIZ/quimpo" || fallo "the launcher names no programs folder"
grep -qxF "datos='$R/usr/share/quimpo'" "$RAIZ/quimpo" || fallo "the launcher names no data folder"
export HOME=$RAIZ/casa XDG_DATA_HOME= XDG_CONFIG_HOME=
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
(cd / && exec bash "$RAIZ/quimpo" 2>"$RAIZ/stderr") &
PID_JUEGO=$!
VENTANA=$(timeout 20 xdotool search --sync --name '^TIROMETRO$' | head -1) ||
    fallo "no window titled TIROMETRO"
JUEGO=$HOME/.local/share/quimpo
hasta 40 0.25 es_pregunta ||
    fallo "the installed game did not show the sound question"
[ "$(stat -c %s "$JUEGO/marcador.dat")" = 242 ] || fallo "the player's folder has no fresh table"
cerrar_ventana
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "closing the window gave exit status $ESTADO"
echo "ok: $(basename "$deb") built, lintian without errors, unpacked, the game started to the question"

# ---- the installed hall of fame server, keeping a bench recording ----------------
sed -e "s|'/usr/lib/games/quimpo/quimpo-salon'|'$R/usr/lib/games/quimpo/quimpo-salon'|" \
    -e "s|--datos '/usr/share/quimpo'|--datos '$R/usr/share/quimpo'|" \
    "$R/usr/games/quimpo-salon" >"$RAIZ/quimpo-salon"
grep -qF "'$R/usr/lib/games/quimpo/quimpo-salon' --datos '$R/usr/share/quimpo'" "$RAIZ/quimpo-salon" ||
    fallo "the server's command names other folders: $(cat "$R/usr/games/quimpo-salon")"
mkdir -p "$RAIZ/banco"
cp "$R/usr/share/quimpo/leeme.doc" "$R/usr/share/quimpo/tmsrmn.fon" "$RAIZ/banco/"
"$CONSTRUCCION/pruebas/grabar_campeon" grabar "$RAIZ/banco" ana "$RAIZ/campeon.qgr" >"$RAIZ/campeon.puntos" ||
    fallo "the bench did not record"
puntos=$(sed -n 's/^partida 1: \([0-9]*\) puntos$/\1/p' "$RAIZ/campeon.puntos")
chmod +x "$RAIZ/quimpo-salon"
salon=$RAIZ/quimpo-salon T=$RAIZ
arrancar --base "$RAIZ/salon.db"
respuesta=$(curl -s --max-time 60 -H 'Accept: text/plain' -H 'Content-Type: application/octet-stream' \
    --data-binary "@$RAIZ/campeon.qgr" "$url/grabaciones")
grep -qx "Partida 1: $puntos puntos" <<<"$respuesta" && grep -qx "Campeón: ana" <<<"$respuesta" ||
    fallo "the installed server did not keep a bench recording: $respuesta"
echo "ok: the package's quimpo-salon replays with the package's game and keeps a bench recording"
