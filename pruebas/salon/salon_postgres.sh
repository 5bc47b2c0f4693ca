#!/usr/bin/env bash
# The hall of fame on PostgreSQL: a private cluster of its own (on a Unix
# socket in a temporary folder, run as nobody when the test is root), two
# server processes sharing its table: what one keeps the other serves and
# knows, the same recording sent to both at once is one entry, and with the
# database stopped the answer is 503, never a wrong one.
# Usage: salon_postgres.sh SOURCE_DIR BUILD_DIR (exit 77: no PostgreSQL here)
set -uo pipefail
obra=$(cd "$2" && pwd)
salon=$obra/juego/quimpo-salon
grabar=$obra/pruebas/grabar_campeon
T=$(mktemp -d)
source "$(dirname "$0")/comun.bash"
terminar() {
    parar_servidores
    parar_postgres
    rm -rf "$T"
}
trap terminar EXIT
[ -n "$pg" ] && [ -x "$pg/initdb" ] || { echo "no PostgreSQL server here: skipped"; exit 77; }
for p in "$salon" "$grabar"; do [ -x "$p" ] || { echo "not built: $p"; exit 1; }; done
fallos=0
fallo() { echo "FAIL: $*"; fallos=$((fallos + 1)); }
paso() { echo "ok: $*"; }

arrancar_postgres

# A server on the cluster; it says that its base is PostgreSQL.
arrancar_pg() {
    QUIMPO_SALON_BASE=$postgres arrancar "$@"
    [[ $linea == *" (base PostgreSQL)" ]] || { echo "the server's base: $linea"; exit 1; }
}
enviar() {
    local r=$T/respuesta.${2##*:}
    codigo=$(curl -s -o "$r" -w '%{http_code}' --data-binary "@$1" \
        -H 'Content-Type: application/octet-stream' "$2/grabaciones")
    cuerpo=$(cat "$r")
}
cuantas() { curl -s "$1/tabla.json" | grep -c '"id":'; }

juego=$T/juego
mkdir -p "$juego"
cp "$obra/juego/leeme.doc" "$obra/juego/tmsrmn.fon" "$juego/"
for n in ana luis eva; do
    "$grabar" grabar "$juego" "$n" "$T/$n.qgr" >/dev/null || { echo "cannot record"; exit 1; }
done

# Two servers started at once on an empty database: both make it ready.
arrancar_pg
uno=$url
arrancar_pg
dos=$url

enviar "$T/ana.qgr" "$uno"
[ "$codigo" = 201 ] || fallo "kept by the first: $codigo $cuerpo"
enviar "$T/ana.qgr" "$dos"
[ "$codigo" = 200 ] && echo "$cuerpo" | grep -q '"nueva":false' || fallo "known to the second: $codigo $cuerpo"
enviar "$T/luis.qgr" "$dos"
[ "$codigo" = 201 ] || fallo "kept by the second: $codigo $cuerpo"
[ "$(cuantas "$uno")" = 2 ] || fallo "the first does not serve what the second kept"
curl -s -o "$T/bajada.qgr" "$uno/grabaciones/2.qgr"
cmp -s "$T/bajada.qgr" "$T/luis.qgr" || fallo "the download through the other server differs"
paso "two servers share one table"

# The same recording to both at once: both replay it, one entry.
(enviar "$T/eva.qgr" "$uno"; echo "$codigo" >"$T/c1") &
p1=$!
(enviar "$T/eva.qgr" "$dos"; echo "$codigo" >"$T/c2") &
p2=$!
wait "$p1" "$p2"
[ "$(sort "$T/c1" "$T/c2" | tr '\n' ' ')" = "200 201 " ] || fallo "sent at once: $(cat "$T/c1" "$T/c2")"
[ "$(cuantas "$dos")" = 3 ] || fallo "sent at once: not one entry"
paso "the same recording to both at once: one entry"

# The database down: 503 with a retry time, for reads and for submissions.
parar_postgres fast
codigo=$(curl -s -o /dev/null -D "$T/cabeceras" -w '%{http_code}' "$uno/tabla.json")
[ "$codigo" = 503 ] && grep -qi '^Retry-After:' "$T/cabeceras" || fallo "a read with the database down: $codigo"
enviar "$T/ana.qgr" "$dos"
[ "$codigo" = 503 ] || fallo "a submission with the database down: $codigo $cuerpo"
paso "the database down: 503"

if [ "$fallos" -gt 0 ]; then
    echo "$fallos failed"
    exit 1
fi
echo "all passed"
