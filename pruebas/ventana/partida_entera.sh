#!/usr/bin/env bash
# The whole game in a real window, as a player meets it, in a fresh game folder
# prepared as ./jugar prepares it: the sound question, the title, the read-me,
# a first match in which the cannon follows the mouse at two window sizes and
# a shot aimed from the screenshots hits the face, its lost lives, verdict,
# name entry and champions; "s", a second match played by nobody to its end,
# its name and champions; "n". Every screen that the bench also produces is
# the bench's golden pixel for pixel, and marcador.dat is what the two updates
# must write, byte for byte.
#
# The run keeps the default speed (QUIMPO_VELOCIDAD unset, 120 passes a
# second): the aiming leads the face by the flight time of the missile at that
# pace, and the pace is what a player gets. The waits for keys cost nothing at
# any speed, and with sound off the tunes take no time either.
set -euo pipefail
source "$(dirname "$0")/comun.bash"

[ -f "$QUIMPO_TABLA_VGA" ] || fallo "no $QUIMPO_TABLA_VGA: build the project first"

# The screenshot, kept beside the build for a look when it is not the golden.
igual_a() {
    [ "$(diferencia "$FOTO" "$ESPERADO/$1.png")" = 0 ] && return 0
    cp "$FOTO" "$CONSTRUCCION/partida_entera-$1.obtenido.png"
    return 1
}
hay_icono() { [ "$(pixel $(($1 + 12)) 33)" = FF5555 ]; }
puntos() { texto 6 18 3; }
tiradas() { texto 6 52 3; }

# The host's mapping of a window column onto the screen's 640: the picture is
# the largest 4:3 rectangle centred in the window.
columna_de() {
    local vx=$1 w=$2 h=$3
    awk -v vx="$vx" -v w="$w" -v h="$h" 'BEGIN {
        if (w * 3 > h * 4) { rw = int(h * 4 / 3); rx = int((w - rw) / 2) } else { rw = w; rx = 0 }
        d = (vx - rx) * 640; i = (d >= 0) ? int(d / rw) : -int((-d + rw - 1) / rw)
        if (i < 0) i = 0; if (i > 639) i = 639; print i }'
}
# Where the mouse rests: screen column 200 in the window of 1280 x 960.
APARCADO=200
aparcar() { xdotool mousemove --window "$VENTANA" $((2 * APARCADO + 1)) 700; }
# A match's mouse reset puts the cannon in the middle, where it stays until the
# mouse moves: once the match is on the screen, the hand takes the mouse to
# where it rests (by way of another column: a move to where it is is none).
a_su_sitio() {
    es_partida() { [ "$(tam)" = 640x480 ] && [ "$(texto 6 7 6)" = PUNTOS ]; }
    hasta 40 0.1 es_partida || fallo "no match on the screen"
    xdotool mousemove --window "$VENTANA" $((2 * APARCADO + 41)) 700
    sleep 0.1
    aparcar
}

# Waits for the k-th notice of a match, checks it and presses a key.
vida_perdida() {
    local k=$1 dorada=${2:-}
    hasta 120 0.4 es_aviso || fallo "no notice of life $k"
    if [ -n "$dorada" ]; then
        igual_a "$dorada" || fallo "notice $k is not $dorada.png (see $CONSTRUCCION)"
    fi
    # Icon k goes after the notice; those of the lives lost before are gone.
    local j xi
    for j in 1 2 3; do
        xi=$((460 + 40 * j))
        if [ "$j" -lt "$k" ]; then ! hay_icono "$xi" || fallo "notice $k: life icon $j still there"
        else hay_icono "$xi" || fallo "notice $k: life icon $j missing"; fi
    done
    paso "notice $k: points $(puntos), shots $(tiradas)"
    tecla space
}

# Verdict, name entry (golden $2 when given), champions (golden $3).
fin_de_partida() {
    local nombre=$1 dorada_nombre=$2 dorada_lista=$3
        hasta 20 0.3 es_veredicto || fallo "no verdict"
    paso "verdict: $(texto 16 7 38)"
    tecla space
    sleep 0.5
    xdotool type --window "$VENTANA" "$nombre"
    es_nombre() { [ "$(tam)" = 640x480 ] && [ "$(texto 14 20 ${#nombre})" = "$nombre" ]; }
    hasta 10 0.3 es_nombre || fallo "the name typed is not echoed at the name entry"
    if [ -n "$dorada_nombre" ]; then
        igual_a "$dorada_nombre" || fallo "the name entry is not $dorada_nombre.png"
    fi
    paso "name entry: $nombre"
    tecla Return
    es_lista() { igual_a "$dorada_lista"; }
    hasta 10 0.3 es_lista || fallo "the champions list is not $dorada_lista.png"
    paso "champions list as $dorada_lista.png"
    tecla space
    es_otra() { [ "$(tam)" = 640x400 ] && [ "$(texto 2 9 21)" = "OTRA PARTIDITA: (S/N)" ]; }
    hasta 10 0.3 es_otra || fallo "no replay question"
}

# ---- the start ------------------------------------------------------------------

arrancar_como_jugador
paso "window $VENTANA, game folder $JUEGO"
geom=$(xdotool getwindowgeometry "$VENTANA" | awk '/Geometry/{print $2}')
[ "$geom" = 1280x960 ] || fallo "window is $geom, not 1280x960"
blanco=$(printf '\0\0xxxxxxxxxxxx\0\0\0\0\0\0\0\0' | od -An -tx1 | tr -d ' \n')
fresco=$(od -An -tx1 -v "$JUEGO/marcador.dat" | tr -d ' \n')
[ "$fresco" = "$(printf "$blanco%.0s" $(seq 11))" ] || fallo "marcador.dat is not fresh from quimpocero: $fresco"

hasta 40 0.25 es_pregunta || fallo "no screenshot showed the sound question as pregunta.png"
paso "sound question as pregunta.png"
xdotool type --window "$VENTANA" 0
tecla Return
hasta 60 0.3 es_titulo || fallo "the title's last screen is not presen_final.png"
paso "title's last screen as presen_final.png"
tecla space
hasta 20 0.3 es_leeme || fallo "no read-me"
paso "read-me listed: $(texto 1 1 80 | sed 's/  *$//')"
tecla space
a_su_sitio

# ---- the first match ------------------------------------------------------------

# Nobody plays the first descent: its notice is the bench's.
vida_perdida 1 extremo_vida

# The second descent starts at the top, rightward: aim from what the window
# shows (the face read off its picture) and fire until a hit.
pantalla apuntar "$VENTANA" "$JUEGO" 1280 960 15 >"$CARPETA/apuntar" || { cat "$CARPETA/apuntar"; fallo "no hit"; }
cat "$CARPETA/apuntar"
tiros=$(tail -1 "$CARPETA/apuntar")
vidas=$((1 + $(grep -c 'a notice' "$CARPETA/apuntar" || true)))
ULTIMA_CAPTURA=$(($(ls "$JUEGO"/quimpo-*.png | wc -l) - 1))
captura
paso "hit: points $(puntos), shots $(tiradas) ($tiros fired)"
[ "$(puntos)" = 015 ] || fallo "points $(puntos) after the hit"
[ "$(tiradas)" = "$(printf %03d "$tiros")" ] || fallo "shots $(tiradas), $tiros fired"

# The cannon follows the mouse: the window's columns mapped onto 640 (read
# back from the window's picture, itself the screen scaled), at the
# default size, in a wide window (bars left and right) and a tall one (bars
# above and below).
#
# The face goes on down while the test looks, and on a busy machine a look
# (a picture of the window read by a script) takes long enough for the
# match's last lives to go during the checks. So the game is held (F10)
# while the test looks and resizes: it runs only for short spells, in which
# the mouse moves and the game makes a few passes; the look is at the held
# window, which shows the last frame, the cannon put. Held, the machine takes
# no input, so the mouse moves only while it runs.
soltar() { tecla F10; }
retener() { tecla F10; }
retener
for tamano in 1280x960 1000x500 700x800; do
    w=${tamano%x*} h=${tamano#*x}
    xdotool windowsize "$VENTANA" "$w" "$h"
    sleep 0.4
    for vx in 3 $((w / 5)) $((w / 2)) $((w * 4 / 5)); do
        i=$(columna_de "$vx" "$w" "$h")
        [ "$i" -le 615 ] || continue  # further right the cannon is not drawn
        # Read from the window's picture: an F12 screenshot is taken in the
        # middle of a pass, after the bottom strip is cleared and before the
        # cannon is put back, and shows no cannon. When the cannon is not
        # where the mouse is yet, a screenshot tells whether a life went in
        # the spell: then the cannon waits with the game (and at a right side
        # end the face's erase may have taken it away), so a key, and the
        # game goes on. On a busy machine a spell may pass without a frame.
        for _ in $(seq 40); do
            soltar
            xdotool mousemove --window "$VENTANA" "$vx" $((h / 2))
            sleep 0.05
            retener
            visto=$(pantalla canon_en_ventana "$VENTANA")
            [ "$visto" = "$i" ] && break
            captura
            ! es_veredicto || fallo "the lives ran out during the checks"
            es_aviso || continue
            vidas=$((vidas + 1))
            soltar
            tecla space
            retener
        done
        [ "$visto" = "$i" ] || import -window "$VENTANA" "$CONSTRUCCION/partida_entera-ventana.obtenido.png"
        [ "$visto" = "$i" ] || fallo "window $tamano, mouse at x $vx: cannon at '${visto}', not $i"
        echo "  window $tamano: mouse at x $vx -> cannon at $i"
    done
done
xdotool windowsize "$VENTANA" 1280 960
sleep 0.3
soltar
aparcar
sleep 0.3
paso "the cannon followed the mouse at three window sizes"

# Then nobody hits: the lives go. One may have gone during the checks.
for k in $(seq $((vidas + 1)) 3); do vida_perdida "$k"; done
fin_de_partida ana extremo_nombre extremo_campeones
paso "replay question: s"
xdotool type --window "$VENTANA" s
a_su_sitio

# ---- the second match -------------------------------------------------------------

vida_perdida 1 extremo_vida
vida_perdida 2
vida_perdida 3
fin_de_partida luis "" extremo_campeones_2
paso "replay question: n"
xdotool type --window "$VENTANA" n
esperar_fin 5
[ "$ESTADO" = 0 ] || fallo "exit status $ESTADO"
paso "the game ended with status 0"

# ---- the table --------------------------------------------------------------------

# Record 0: luis with 0 points; the transfer record still held the blank name
# behind his terminator. Records 1-8 blank. Record 9: ana with 15 points, the
# tail of the blank name behind hers. Record 10, the spare, blank.
esperado=$( {
    printf '\0\0luis\0xxxxxxx\0\0\0\0\0\0\0\0'
    for _ in $(seq 8); do printf '\0\0xxxxxxxxxxxx\0\0\0\0\0\0\0\0'; done
    printf '\x0f\0ana\0xxxxxxxx\0\0\0\0\0\0\0\0'
    printf '\0\0xxxxxxxxxxxx\0\0\0\0\0\0\0\0'
} | od -An -tx1 -v | tr -d ' \n')
hay=$(od -An -tx1 -v "$JUEGO/marcador.dat" | tr -d ' \n')
[ "$hay" = "$esperado" ] || fallo "marcador.dat is
$(echo "$hay" | fold -w 44)
and should be
$(echo "$esperado" | fold -w 44)"
paso "marcador.dat byte for byte"
echo ok
