#!/usr/bin/env bash
# Fuzzes the reader of the file of champions for about a minute.
# Usage: marcador.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
fuente=$(cd "$1" && pwd)
mkdir -p "$2"
destino=$(cd "$2" && pwd)/fuzz-marcador
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is not installed: the fuzz test of the file of champions is skipped"
    exit 77  # ctest's skip code
fi
mkdir -p "$destino/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$fuente" \
    "$fuente/pruebas/fuzz/marcador.cpp" "$fuente/quimpo/tabla.cpp" "$fuente/comun/marcador_dat.cpp" \
    -o "$destino/marcador_fuzz"
# Seeds: a table fresh from the reset utility, a short one, a long one.
printf '\x00\x00xxxxxxxxxxxx\x00\x00\x00\x00\x00\x00\x00\x00%.0s' $(seq 11) >"$destino/corpus/reset"
head -c 50 "$destino/corpus/reset" >"$destino/corpus/corto"
{ cat "$destino/corpus/reset"; printf 'de mas'; } >"$destino/corpus/largo"
cd "$destino"
./marcador_fuzz -max_total_time=60 -max_len=600 -timeout=10 -print_final_stats=1 corpus
