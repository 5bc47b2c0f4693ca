#!/usr/bin/env bash
# Figures of the hall of fame server (run by hand, not a test): recordings
# of the bench's bot (four matches each, about three minutes of machine
# time) verified a second, against SQLite, against PostgreSQL with one
# server, and with four servers sharing one PostgreSQL (the recordings
# spread over them); the median headless replay of one; reads of the table a
# second with wrk. Everything on loopback and a private cluster.
# Usage: pruebas/medidas/salon.sh BUILD_DIR [RECORDINGS]
set -euo pipefail
obra=$(cd "${1:-build}" && pwd)
n=${2:-60}
nucleos=$(nproc)
salon=$obra/juego/quimpo-salon
T=$(mktemp -d)
source "$(dirname "$0")/../salon/comun.bash"
terminar() {
    parar_servidores
    parar_postgres
    rm -rf "$T"
}
trap terminar EXIT

echo "recording $n runs of 4 matches on the bench..." >&2
mkdir "$T/g"
seq "$n" | xargs -P "$nucleos" -I{} "$obra/pruebas/grabar_partidas" "$T/g/{}.qgr" 4 {} >/dev/null
tiempos=$(for i in $(seq "$n"); do
    s=$(date +%s%N)
    (cd "$T" && "$obra/juego/quimpo" --reproducir "g/$i.qgr" --sin-ventana >/dev/null)
    echo $((($(date +%s%N) - s) / 1000))
done | sort -n)
mediana=$(echo "$tiempos" | sed -n "$(((n + 1) / 2))p")

arrancar_postgres -c max_connections=200

# Starts $2 servers on base $1; sets the list $urls.
arrancar_varios() {
    urls=()
    local i
    for i in $(seq "$2"); do
        arrancar --base "$1" --simultaneas "$nucleos" --por-direccion "$nucleos"
        urls+=("$url")
    done
}

medir() {
    local nombre=$1 base=$2 cuantos=$3
    arrancar_varios "$base" "$cuantos"
    local s e i
    s=$(date +%s%N)
    for i in $(seq "$n"); do echo "$T/g/$i.qgr ${urls[$((i % cuantos))]}"; done |
        xargs -P "$nucleos" -n 2 sh -c \
            'curl -s -o /dev/null -w "%{http_code}\n" -H "Content-Type: application/octet-stream" --data-binary "@$0" "$1/grabaciones"' \
            >"$T/codigos"
    e=$(date +%s%N)
    local bien
    bien=$(grep -c "^201$" "$T/codigos" || true)
    local lecturas
    lecturas=$(wrk -t 2 -c 16 -d 5s "${urls[0]}/tabla.json" | sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p')
    awk -v nom="$nombre" -v b="$bien" -v n="$n" -v ns="$((e - s))" -v c="$nucleos" -v l="$lecturas" \
        'BEGIN { s = ns / 1e9; printf "| %s | %d of %d kept in %.2f s | %.1f | %.1f | %s |\n", nom, b, n, s, b / s, b / s / c, l }'
    parar_servidores
}

echo "| base | recordings | verified a second | a second per core ($nucleos cores) | reads of /tabla.json a second (wrk, 2 threads, 16 connections, $n entries) |"
echo "|---|---|---|---|---|"
medir "SQLite, one server" "$T/salon.db" 1
medir "PostgreSQL, one server" "$postgres" 1
"${como[@]}" "$pg/psql" -q -h "$T/enchufe" -U salon -d postgres -c "TRUNCATE grabaciones" >/dev/null
medir "PostgreSQL, four servers" "$postgres" 4
echo
echo "Median headless replay of one recording of 4 matches: $((mediana / 1000)).$(printf %03d $((mediana % 1000))) ms (whole process, $n recordings)."
