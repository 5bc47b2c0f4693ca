#!/usr/bin/env bash
# Fuzzes what the hall of fame server reads in its own process of the bytes
# it is sent (a recording's header, a replay's printed lines and tables, the
# champions' names out of CP437) for about 45 s, seeded with a recording made
# on the bench and the lines its replay printed. A crash, a sanitizer report
# or a broken answer fails it; without clang the test is skipped (exit 77).
# Usage: salon.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
if ! command -v clang++ >/dev/null 2>&1; then
    echo "skipped: clang not found"
    exit 77
fi
fuente=$(cd "$1" && pwd)
obra=$(cd "$2" && pwd)
destino=$obra/fuzz-salon
for p in "$obra/pruebas/grabar_campeon" "$obra/juego/quimpo"; do
    [ -x "$p" ] || { echo "not built: $p"; exit 1; }
done
mkdir -p "$destino/corpus" "$destino/juego"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$fuente" \
    "$fuente/pruebas/fuzz/salon_fuzz.cpp" "$fuente/salon/verificar.cpp" "$fuente/salon/pagina.cpp" \
    "$fuente/plataforma/cinta/grabacion.cpp" "$fuente/plataforma/maquina/cp437.cpp" \
    "$fuente/plataforma/maquina/disco.cpp" "$fuente/plataforma/maquina/suma.cpp" \
    "$fuente/plataforma/maquina/causas.cpp" \
    "$fuente/comun/marcador_dat.cpp" \
    -o "$destino/salon_fuzz"
# The seeds: a bench run that leaves a champion, recorded over a table, and
# what its replay printed.
cp "$obra/juego/leeme.doc" "$obra/juego/tmsrmn.fon" "$destino/juego/"
rm -f "$destino/juego/marcador.dat"
"$obra/pruebas/grabar_campeon" grabar "$destino/juego" ana "$destino/corpus/primera.qgr" >/dev/null
"$obra/pruebas/grabar_campeon" grabar "$destino/juego" luis "$destino/corpus/sobre_tabla.qgr" >/dev/null
(cd "$destino/juego" && cp ../corpus/sobre_tabla.qgr envio.qgr &&
    "$obra/juego/quimpo" --reproducir envio.qgr --sin-ventana >../corpus/salida.txt) || true
grep -q '^tabla de campeones: [0-9a-f]' "$destino/corpus/salida.txt" ||
    { echo "the replay printed no table: $(cat "$destino/corpus/salida.txt")"; exit 1; }
cat >"$destino/diccionario" <<'FIN'
"partida "
" puntos"
"tabla de campeones: "
"ninguna"
"estado de salida "
"la grabaci\xc3\xb3n est\xc3\xa1 cortada"
"reproducci\xc3\xb3n interrumpida"
"QGR\x1a\x01\x00"
FIN
cd "$destino"
./salon_fuzz -max_total_time=45 -max_len=262144 -rss_limit_mb=2048 -timeout=20 \
    -dict=diccionario -print_final_stats=1 corpus
