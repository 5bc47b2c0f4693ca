#!/usr/bin/env bash
# The launcher (herramientas/preparar_carpeta.sh, installed as quimpo-jugar
# with its folders filled in) case by case: where it puts the player's folder,
# what it says when it cannot, and what it does to the files already there.
# The game is a stand-in that notes where it ran and with what, but for the
# command line's check, --help and --version, which the real game answers; the
# reset utility is the real one.
# Usage: lanzador.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
fuente=$(cd "$1" && pwd)
obra=$(cd "$2" && pwd)
lanzador=$fuente/herramientas/preparar_carpeta.sh
[ -x "$obra/quimpocero" ] || { echo "the reset utility is not built in $obra"; exit 1; }
[ -x "$obra/quimpo" ] || { echo "the game is not built in $obra"; exit 1; }

T=$(mktemp -d)
trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
chmod 755 "$T"
programas=$T/programas
datos=$T/datos
mkdir -p "$programas" "$datos"
cp "$obra/quimpocero" "$programas/"
cat >"$programas/quimpo" <<FIN
#!/bin/sh
case "\$1" in --solo-comprobar | --help | --version) exec "$obra/quimpo" "\$@" ;; esac
{ pwd; printf '%s\\n' "\$@"; } >"\$REGISTRO"
FIN
chmod 755 "$programas/quimpo"
printf 'el leeme\r\n' >"$datos/leeme.doc"
printf 'una fuente' >"$datos/tmsrmn.fon"
mkdir -p "$T/notas"
chmod -R a+rX "$T"
chmod 777 "$T/notas"

# As root a read-only folder is writable: the case that needs one runs as
# nobody.
como_otro=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    como_otro=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

fallos=0
falla() {
    echo "FAIL ($caso): $*"
    [ -s "$T/errores" ] && sed 's/^/    stderr: /' "$T/errores"
    fallos=1
}

# Runs the launcher in $T/aqui with the environment `env ARGS...` given and
# the arguments $argumentos; sets ESTADO, its output is in $T/salida and
# $T/errores, and the game's record in $T/notas/registro.
argumentos=(--escala 2 --ventana)
lanza() {
    rm -f "$T/notas/registro"
    mkdir -p "$T/aqui"
    (cd "$T/aqui" && env -u HOME -u XDG_DATA_HOME REGISTRO="$T/notas/registro" "$@" \
        bash "$lanzador" "$programas" "$datos" "${argumentos[@]}") >"$T/salida" 2>"$T/errores"
    ESTADO=$?
}
# The game ran in folder $1, with the launcher's arguments as the game gives
# them back in full ($2, words ended by a blank).
jugo_en() {
    [ -f "$T/notas/registro" ] || { falla "the game did not start"; return; }
    [ "$(sed -n 1p "$T/notas/registro")" = "$1" ] || falla "the game ran in $(sed -n 1p "$T/notas/registro"), not $1"
    local tomo
    tomo=$(sed -n '2,$p' "$T/notas/registro" | tr '\n' ' ')
    [ "$tomo" = "${2:---ventana --escala=2 }" ] || falla "the game got: $tomo"
}
lineas_de_error() { [ "$(wc -l <"$T/errores")" = "$1" ] || falla "stderr has $(wc -l <"$T/errores") lines, not $1"; }
tabla_en_blanco() { [ "$(wc -c <"$1")" = 242 ] || falla "$1 is not a table fresh from the reset utility"; }

casa=$T/casa
juego=$casa/.local/share/quimpo

caso="a fresh player: the folder is made, the files copied, the table made"
rm -rf "$casa"; lanza HOME="$casa"
[ "$ESTADO" = 0 ] || falla "exit $ESTADO"
jugo_en "$juego"
cmp -s "$datos/leeme.doc" "$juego/leeme.doc" || falla "leeme.doc not copied"
tabla_en_blanco "$juego/marcador.dat"
lineas_de_error 0

caso="XDG_DATA_HOME is a full path"
rm -rf "$casa" "$T/xdg"; lanza HOME="$casa" XDG_DATA_HOME="$T/xdg"
jugo_en "$T/xdg/quimpo"

caso="XDG_DATA_HOME=-rf is not an option to mkdir, and is relative: ignored"
rm -rf "$casa"; lanza HOME="$casa" XDG_DATA_HOME=-rf
[ "$ESTADO" = 0 ] || falla "exit $ESTADO"
jugo_en "$juego"
[ -z "$(ls -A "$T/aqui")" ] || falla "something was made in the current folder: $(ls -A "$T/aqui")"

caso="a relative XDG_DATA_HOME is ignored"
rm -rf "$casa"; lanza HOME="$casa" XDG_DATA_HOME=datos/propios
jugo_en "$juego"
[ -z "$(ls -A "$T/aqui")" ] || falla "something was made in the current folder: $(ls -A "$T/aqui")"

caso="neither HOME nor XDG_DATA_HOME: one line, no game"
lanza
[ "$ESTADO" = 1 ] || falla "exit $ESTADO, not 1"
[ ! -f "$T/notas/registro" ] || falla "the game started"
lineas_de_error 1
grep -q 'XDG_DATA_HOME' "$T/errores" || falla "the line does not say what is missing"

caso="the champions stay: the table is there in capitals"
rm -rf "$casa"; mkdir -p "$juego"; printf 'campeones' >"$juego/MARCADOR.DAT"
lanza HOME="$casa"
jugo_en "$juego"
[ "$(cat "$juego/MARCADOR.DAT")" = campeones ] || falla "MARCADOR.DAT was changed"
[ ! -e "$juego/marcador.dat" ] || falla "a second table was made beside MARCADOR.DAT"

caso="a link in the game folder is replaced, its target never written"
rm -rf "$casa"; mkdir -p "$juego"; printf 'mio' >"$T/victima"
ln -s "$T/victima" "$juego/leeme.doc"
lanza HOME="$casa"
jugo_en "$juego"
[ "$(cat "$T/victima")" = mio ] || falla "the link's target was overwritten"
[ ! -L "$juego/leeme.doc" ] && cmp -s "$datos/leeme.doc" "$juego/leeme.doc" || falla "leeme.doc is not the read-me"

caso="a read-only game folder: the game starts, one line says the files were not refreshed"
if [ "$(id -u)" = 0 ] && [ ${#como_otro[@]} = 0 ]; then
    echo "skipped ($caso): root without setpriv"
else
    rm -rf "$casa"; mkdir -p "$juego"; printf 'viejo' >"$juego/leeme.doc"
    (cd "$juego" && "$obra/quimpocero")
    chmod -R a+rwX "$casa"; chmod 555 "$juego"; chmod 444 "$juego/marcador.dat"
    [ ${#como_otro[@]} = 0 ] || chown -R 65534:65534 "$casa"
    lanza "${como_otro[@]}" env HOME="$casa"
    [ "$ESTADO" = 0 ] || falla "exit $ESTADO"
    jugo_en "$juego"
    lineas_de_error 1
    grep -q 'al día' "$T/errores" || falla "the line does not say the files were not refreshed"
    [ "$(cat "$juego/leeme.doc")" = viejo ] || falla "the read-me changed"
    chmod 755 "$juego"
fi

# The command line is the game's own to check: a mistake or a question is
# answered before the game folder is made or touched.
aqui=$(cd "$T/aqui" && pwd -P)
while IFS='|' read -r caso palabras estado dice; do
    read -ra argumentos <<<"$palabras"
    rm -rf "$casa"; lanza HOME="$casa"
    [ "$ESTADO" = "$estado" ] || falla "exit $ESTADO, not $estado"
    [ ! -e "$casa" ] || falla "the game folder was made or touched"
    [ ! -f "$T/notas/registro" ] || falla "the game started"
    grep -qF -- "$dice" "$T/salida" "$T/errores" || falla "it did not say '$dice'"
done <<'FIN'
a bad option: the game's line and usage, status 2|--escala 2 --rapido|2|opción desconocida: "--rapido"
a bad value|--velocidad lento|2|Uso: quimpo [OPCIÓN]...
the help: the game's|--help|0|Uso: quimpo [OPCIÓN]...
the help: the launcher's own option after the game's|--help|0|--vaciar-campeones [--si]
the version|--version|0|quimpo (TIROMETRO)
a bad word for the reset utility|--vaciar-campeones --todo|2|quimpocero: opción desconocida
the reset utility's help|--vaciar-campeones --help|0|Uso: quimpocero [--si]
FIN

caso="a file named on the command line is the player's, from where the launcher was started"
while IFS='|' read -r palabras tomados; do
    read -ra argumentos <<<"$palabras"
    rm -rf "$casa"; lanza HOME="$casa"
    jugo_en "$juego" "$tomados "
done <<FIN
--grabar partida.qgr|--grabar=$aqui/partida.qgr
--reproducir=../r.qgr --velocidad 0|--velocidad=0 --reproducir=$aqui/../r.qgr
--reproducir /tmp/r.qgr --sin-ventana|--reproducir=/tmp/r.qgr --sin-ventana
FIN
argumentos=(--escala 2 --ventana)

[ $fallos = 0 ] && echo "ok: launcher cases"
exit $fallos
