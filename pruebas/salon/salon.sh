#!/usr/bin/env bash
# The hall of fame server end to end, on real recordings made on the bench:
# a recording that holds is kept with the scores and the champion its replay
# found, once however often it comes; a page on another origin may send (the
# browser's preflight, the answers it may read); the browser version's folder
# is served under /jugar/ with the types a browser needs, nothing outside it,
# and salon.json naming the server; damaged and tampered ones are refused
# with the replay's reason; a body over the limit is refused before any
# replay; a replay that overstays is stopped, and replays beyond the limit
# (or beyond one address's share) get 503 with a retry time; a client that
# stalls holds up no one; the page escapes the names it shows.
# Usage: salon.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
obra=$(cd "$2" && pwd)
salon=$obra/juego/quimpo-salon
grabar=$obra/pruebas/grabar_campeon
for p in "$salon" "$grabar"; do [ -x "$p" ] || { echo "not built: $p"; exit 1; }; done

T=$(mktemp -d)
source "$(dirname "$0")/comun.bash"
terminar() {
    parar_servidores
    rm -rf "$T"
}
trap terminar EXIT
fallos=0
fallo() { echo "FAIL: $*"; fallos=$((fallos + 1)); }
paso() { echo "ok: $*"; }

# Posts file $1 (with curl's extra options after); sets $codigo and $cuerpo.
enviar() {
    local f=$1
    shift
    codigo=$(curl -s -o "$T/respuesta" -D "$T/cabeceras" -w '%{http_code}' --data-binary "@$f" \
        -H 'Content-Type: application/octet-stream' "$@" "$url/grabaciones")
    cuerpo=$(cat "$T/respuesta")
}

# The game folder of the recordings: the second finds the table the first left.
juego=$T/juego
mkdir -p "$juego"
cp "$obra/juego/leeme.doc" "$obra/juego/tmsrmn.fon" "$juego/"
"$grabar" grabar "$juego" '<b>ana' "$T/a.qgr" >"$T/a.puntos" || { echo "cannot record"; exit 1; }
"$grabar" grabar "$juego" 'luis' "$T/b.qgr" >"$T/b.puntos" || { echo "cannot record"; exit 1; }
puntos_a=$(sed -n 's/^partida 1: \([0-9]*\) puntos$/\1/p' "$T/a.puntos")
puntos_b=$(sed -n 's/^partida 1: \([0-9]*\) puntos$/\1/p' "$T/b.puntos")
[ -n "$puntos_a" ] && [ -n "$puntos_b" ] || { echo "the bench gave no scores"; exit 1; }
echo "recorded: <b>ana $puntos_a points, luis $puntos_b points"

arrancar --base "$T/salon.db"

# Kept with what the replay found; the second time it is the same entry.
enviar "$T/a.qgr"
[ "$codigo" = 201 ] || fallo "a good recording: $codigo $cuerpo"
grep -qix 'Access-Control-Allow-Origin: \*.' "$T/cabeceras" || fallo "no CORS on the answer: $(cat "$T/cabeceras")"
echo "$cuerpo" | grep -q "\"puntos\":\[$puntos_a\]" || fallo "its score is not $puntos_a: $cuerpo"
echo "$cuerpo" | grep -q '"campeones":\["\\u003cb\\u003eana"\]' || fallo "its champion: $cuerpo"
enviar "$T/a.qgr"
[ "$codigo" = 200 ] && echo "$cuerpo" | grep -q '"nueva":false' || fallo "again: $codigo $cuerpo"
# The game sends the second itself, and says what the server found.
"$obra/juego/quimpo" --enviar "$url" "$T/b.qgr" >"$T/respuesta" 2>&1 || fallo "quimpo --enviar: $?"
cuerpo=$(cat "$T/respuesta")
echo "$cuerpo" | grep -qx "Partida 1: $puntos_b puntos" || fallo "the text answer's score: $cuerpo"
# Its table already had <b>ana: the one new champion is luis.
[ "$(echo "$cuerpo" | grep "^Campeón: ")" = "Campeón: luis" ] || fallo "the text answer's champion: $cuerpo"
# By default the last run's recording, in the folder it runs in.
mkdir "$T/carpeta" && cp "$T/a.qgr" "$T/carpeta/ultima.qgr"
(cd "$T/carpeta" && exec "$obra/juego/quimpo" --enviar "$url/") >"$T/respuesta" 2>&1 ||
    fallo "quimpo --enviar with the last run's: $?"
grep -q "^Esa grabación ya estaba" "$T/respuesta" || fallo "quimpo --enviar: $(cat "$T/respuesta")"
# No server there: one line, in Spanish.
rc=0
"$obra/juego/quimpo" --enviar "http://127.0.0.1:1/" "$T/a.qgr" >/dev/null 2>"$T/errores" || rc=$?
[ "$rc" = 1 ] && grep -qx "quimpo: no se puede enviar a http://127.0.0.1:1/: no hay conexión con el servidor" "$T/errores" ||
    fallo "quimpo --enviar with no server: $rc $(cat "$T/errores")"
paso "kept once each with its score and its new champion"

# A page on another origin: the browser's preflight of a binary POST.
codigo=$(curl -s -o /dev/null -D "$T/cabeceras" -w '%{http_code}' -X OPTIONS -H 'Origin: https://pagina.example' \
    -H 'Access-Control-Request-Method: POST' -H 'Access-Control-Request-Headers: content-type' "$url/grabaciones")
for c in 'Access-Control-Allow-Origin: \*' 'Access-Control-Allow-Methods: .*POST' \
    'Access-Control-Allow-Headers: .*Content-Type' 'Access-Control-Expose-Headers: .*Retry-After'; do
    grep -qi "^$c" "$T/cabeceras" || fallo "the preflight ($codigo) lacks $c: $(cat "$T/cabeceras")"
done
[ "$codigo" = 204 ] || fallo "the preflight: $codigo"
paso "a page on another origin may send"

# Damaged and tampered: each refused with the replay's reason, nothing kept.
tam=$(stat -c %s "$T/a.qgr")
cp "$T/a.qgr" "$T/byte.qgr"
printf '\x5a' | dd of="$T/byte.qgr" bs=1 seek=$((tam / 2)) conv=notrunc status=none
head -c $((tam / 2)) "$T/a.qgr" >"$T/cortada.qgr"
"$grabar" mover "$T/a.qgr" "$T/movida.qgr" || fallo "cannot move an input"
"$grabar" tabla "$T/b.qgr" "$T/tabla.qgr" || fallo "cannot alter the table"
"$grabar" anadir "$T/a.qgr" "$T/anadida.qgr" || fallo "cannot add an input"
"$grabar" suma "$T/a.qgr" "$T/suma.qgr" || fallo "cannot change a checksum"
head -c 4096 /dev/urandom >"$T/ruido.qgr"
# A whole recording, but of a run closed at the sound question: no score.
mkdir "$T/vacia" && cp "$obra/juego/leeme.doc" "$obra"/juego/*.fon "$T/vacia/"
"$grabar" cerrada "$T/vacia" "$T/sin_partida.qgr" || fallo "cannot record a run closed at once"
"$obra/juego/quimpo" --reproducir "$T/sin_partida.qgr" --sin-ventana >/dev/null ||
    fallo "the run closed at once does not replay"
for caso in byte cortada movida tabla anadida suma ruido sin_partida; do
    enviar "$T/$caso.qgr"
    motivo=$(echo "$cuerpo" | sed -n 's/.*"motivo":"\(.*\)"}$/\1/p')
    [ "$codigo" = 422 ] && [ -n "$motivo" ] || fallo "$caso: $codigo $cuerpo"
    echo "  $caso: $codigo $motivo"
    # The game's own exit is where its recording ends: what comes after is added.
    [ "$caso" != anadida ] || echo "$motivo" | grep -q "la partida acaba y la grabación sigue$" ||
        fallo "input added after the end: $motivo"
done
rc=0
"$obra/juego/quimpo" --enviar "$url" "$T/movida.qgr" >/dev/null 2>"$T/errores" || rc=$?
[ "$rc" = 1 ] && grep -q "^Rechazada: la reproducción no coincide" "$T/errores" ||
    fallo "quimpo --enviar of a tampered recording: $rc $(cat "$T/errores")"
[ "$(curl -s "$url/tabla.json" | grep -c '"id":')" = 2 ] || fallo "a refused recording was kept"
paso "damaged and tampered recordings refused with a reason"

# A client that sends half a request and waits holds up no one else.
port=${url##*:}
exec 7<>"/dev/tcp/127.0.0.1/$port"
printf 'POST /grabaciones HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nQGR' >&7
curl -s --max-time 5 -o /dev/null "$url/tabla.json" || fallo "a slow client held up a read"
exec 7>&-
paso "a slow client holds up no one"

# A body over the limit never reaches a replay.
head -c $((17 << 20)) /dev/zero >"$T/grande.qgr"
enviar "$T/grande.qgr"
[ "$codigo" = 413 ] && echo "$cuerpo" | grep -q '"motivo":"la grabación pasa del tamaño máximo"' ||
    fallo "a 17 MiB body: $codigo $cuerpo"
# Sent as a form, the HTTP library takes no more than 8 KiB: the answer says how to send it.
head -c 10000 /dev/zero >"$T/mediana.qgr"
codigo=$(curl -s -o "$T/respuesta" -w '%{http_code}' --data-binary "@$T/mediana.qgr" "$url/grabaciones")
cuerpo=$(cat "$T/respuesta")
[ "$codigo" = 413 ] && echo "$cuerpo" | grep -q 'envíela como application/octet-stream' ||
    fallo "10 kB as a form: $codigo $cuerpo"
paso "a body over the limit, or a form over 8 KiB: 413 with its reason"

# The table best first, the recordings as they came, the names escaped.
tabla=$(curl -s "$url/tabla.json")
[ "$puntos_a" != "$puntos_b" ] || fallo "the two recordings scored alike: the order shows nothing"
primero=$([ "$puntos_a" -gt "$puntos_b" ] && echo 'u003cb' || echo luis)
echo "$tabla" | sed -n 2p | grep -q "\"campeones\":\[\"\\\\*$primero" || fallo "not best first: $tabla"
id_a=$(echo "$tabla" | grep 'u003cb' | sed -n 's/^{"id":\([0-9]*\),.*/\1/p')
curl -s -o "$T/bajada.qgr" "$url/grabaciones/$id_a.qgr"
cmp -s "$T/bajada.qgr" "$T/a.qgr" || fallo "the download is not the recording"
pagina=$(curl -s "$url/")
echo "$pagina" | grep -q '&lt;B&gt;ANA ' || fallo "the page does not show the name escaped"
echo "$pagina" | grep -qi '<b>ana' && fallo "the page shows the name as markup"
echo "$pagina" | grep -q "reproducir=http%3A%2F%2F127.0.0.1%3A[0-9]*%2Fgrabaciones%2F$id_a.qgr" ||
    fallo "the page has no link that plays the recording"
curl -s "$url/grabaciones/999.qgr" -o /dev/null -w '%{http_code}' | grep -qx 404 ||
    fallo "a missing recording is not 404"
paso "the table best first ($primero), the download, the page escaped"

# A replay that overstays is stopped; one beyond the limit gets 503.
cat >"$T/lento" <<FIN
#!/bin/sh
echo \$\$ >>"$T/lentos"
: >"$T/empezada"
exec sleep 30
FIN
chmod +x "$T/lento"
# Two at once, one of them for each address: a second from the same address
# waits its turn, one from another address is taken, a third is beyond all.
arrancar --base "$T/lento.db" --juego "$T/lento" --simultaneas 2 --por-direccion 1 --tiempo 5
(enviar "$T/a.qgr"; echo "$codigo $cuerpo" >"$T/primera") &
espera=$!
for i in $(seq 100); do [ -e "$T/empezada" ] && break; sleep 0.05; done
enviar "$T/b.qgr"
[ "$codigo" = 503 ] && grep -qi '^Retry-After: [0-9]' "$T/cabeceras" && echo "$cuerpo" | grep -q "de su dirección" ||
    fallo "a second from one address: $codigo $cuerpo"
rm -f "$T/empezada"
(enviar "$T/b.qgr" --interface 127.0.0.2; echo "$codigo $cuerpo" >"$T/segunda") &
espera2=$!
for i in $(seq 100); do [ -e "$T/empezada" ] && break; sleep 0.05; done
enviar "$T/movida.qgr" --interface 127.0.0.3
[ "$codigo" = 503 ] && echo "$cuerpo" | grep -q "demasiadas reproducciones" || fallo "beyond the limit: $codigo $cuerpo"
wait "$espera" "$espera2"
grep -q '^422 .*pasó de 5 s' "$T/primera" || fallo "a replay that overstays: $(cat "$T/primera")"
grep -q '^422 .*pasó de 5 s' "$T/segunda" || fallo "another address was not taken: $(cat "$T/segunda")"
[ "$(wc -l <"$T/lentos")" = 2 ] || fallo "not two replays ran: $(cat "$T/lentos")"
while read -r p; do kill -0 "$p" 2>/dev/null && fallo "the replay $p was left running"; done <"$T/lentos"
paso "an overstaying replay stopped; 503 with Retry-After beyond the limits"

# The browser version's folder under /jugar/: its types, nothing outside it,
# and salon.json naming this server over the folder's own.
mkdir -p "$T/web/sub"
for f in index.html quimpo.js quimpo.wasm quimpo.data quimpo.webmanifest sub/x.png; do echo "$f" >"$T/web/$f"; done
echo '{"salon":"http://otro.example/"}' >"$T/web/salon.json"
echo secreto >"$T/fuera.txt"
arrancar --base "$T/pagina.db" --pagina "$T/web"
while read -r ruta esperado; do
    got=$(curl -s --path-as-is -o /dev/null -w '%{http_code} %{content_type}' "$url$ruta")
    [[ "$got" == $esperado* ]] || fallo "$ruta: $got, not $esperado"
done <<FIN
/jugar/ 200 text/html
/jugar/quimpo.js 200 text/javascript
/jugar/quimpo.wasm 200 application/wasm
/jugar/quimpo.data 200 application/octet-stream
/jugar/quimpo.webmanifest 200 application/manifest+json
/jugar/sub/x.png 200 image/png
/jugar 302
/jugar/../fuera.txt 404
/jugar/%2e%2e/fuera.txt 404
/jugar/sub/..%2f..%2ffuera.txt 404
/jugar/nada.js 404
FIN
[ "$(curl -s "$url/jugar/salon.json")" = "{\"salon\":\"$url/\"}" ] ||
    fallo "salon.json: $(curl -s "$url/jugar/salon.json")"
curl -s -D - -o /dev/null "$url/jugar/salon.json" | grep -qi '^Cache-Control: no-store' || fallo "salon.json may be kept"
# The entries' play links go to the page it serves.
enviar "$T/a.qgr"
echo "$cuerpo" | grep -q "\"jugar\":\"${url//./\\.}/jugar/?reproducir=" || fallo "the play link: $cuerpo"
paso "the page served under /jugar/, naming this server"

if [ "$fallos" -gt 0 ]; then
    echo "$fallos failed"
    exit 1
fi
echo "all passed"
