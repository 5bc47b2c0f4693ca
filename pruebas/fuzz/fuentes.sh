#!/usr/bin/env bash
# Fuzzes the raster font reader for about a minute, seeded with Windows raster
# fonts and the game's own heading font, with inputs up to the biggest font
# file the reader takes (4 MiB). A crash, a sanitizer report, or a file whose
# fonts keep more than it holds fails it.
# Usage: fuentes.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
if ! command -v clang++ >/dev/null 2>&1; then
    echo "skipped: clang not found"
    exit 77  # ctest's skip code
fi
fuente=$(cd "$1" && pwd)
mkdir -p "$2"
obra=$(cd "$2" && pwd)
destino=$obra/fuzz-fuentes
mkdir -p "$destino/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$fuente" \
    "$fuente/pruebas/fuzz/fuentes_fuzz.cpp" "$fuente/plataforma/maquina/fuentes.cpp" "$fuente/plataforma/maquina/disco.cpp" \
    -o "$destino/fuentes_fuzz"
# Seeds: a few fonts of fonts-wine (FNT 3.0, one to three fonts a file, fixed
# and proportional) and the heading font that the build makes (FNT 2.0).
for f in vgasys.fon vgafix.fon sserife.fon smalle.fon; do
    [ -e "/usr/share/wine/fonts/$f" ] && cp -f "/usr/share/wine/fonts/$f" "$destino/corpus/"
done
[ -e "$obra/juego/tmsrmn.fon" ] && cp -f "$obra/juego/tmsrmn.fon" "$destino/corpus/"
cd "$destino"
./fuentes_fuzz -max_total_time=60 -max_len=4194304 -len_control=20 -timeout=10 -print_final_stats=1 corpus
