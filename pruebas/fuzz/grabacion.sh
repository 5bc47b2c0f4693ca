#!/usr/bin/env bash
# Fuzzes the reader of recordings and their replay for about a minute, with
# inputs of up to 4 MiB, seeded with a short recording of every kind of
# record and a long one (2 MiB of small pointer moves). A crash or a sanitizer report fails it;
# without clang the test is skipped (exit 77).
# Usage: grabacion.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
fuente=$(cd "$1" && pwd)
mkdir -p "$2"
destino=$(cd "$2" && pwd)/fuzz-grabacion
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is not installed: the fuzz test of the reader of recordings is skipped"
    exit 77
fi
# The machine's VGA font is made by the build.
generada=$(cd "$2" && pwd)/generado/fuente_vga.cpp
[ -f "$generada" ] || { echo "no $generada: build the project first"; exit 1; }
mkdir -p "$destino/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$fuente" \
    "$fuente/pruebas/fuzz/grabacion_fuzz.cpp" "$fuente"/plataforma/{maquina,cinta,escritorio}/*.cpp "$generada" \
    -o "$destino/grabacion_fuzz"
# The seed: a start, a header with a table of champions, a chunk with one
# record of each type (a point number before the key) and the end; each
# chunk with its CRC.
python3 - "$destino/corpus/corta" <<'PY'
import struct, sys, zlib
def trozo(tipo, carga):
    t = tipo.encode() + struct.pack('<I', len(carga)) + carga
    return t + struct.pack('<I', zlib.crc32(t))
cabecera = bytes([8]) + b'quimpo 1' + struct.pack('<HBBB', 100, 1, 3, 1) + struct.pack('<I', 22) + bytes(22)
datos = bytes([2, 0, 0x80, 0x05, 0xE0, 0x03,        # pointer to 320, 240
               7, 1, 1, 0x10, 0x1C, 0x0D,           # second intake: Enter
               3, 5, 0, 4, 0x80, 0x01, 1,           # left button down, up
               5, 0, 0x80, 0x94, 0xEB, 0xDC, 0x03,  # a jump of a second
               0x99, 0,                             # a short move: +1, +1
               8, 0,                                # F12
               6, 1, 1, 2, 3, 4, 5, 6, 7, 8])       # checksums
fin = struct.pack('<I', 0) + bytes([0x10])
with open(sys.argv[1], 'wb') as f:
    f.write(b'QGR\x1a' + struct.pack('<H', 1) + trozo('C', cabecera) + trozo('D', datos) + trozo('F', fin))
# The long one: from 320, 240, a millisecond apart, a short move (+1, +1 then
# -1, -1) each, in chunks of 64 KiB, and a checksum every second.
largos = []
for k in range(32):
    d = bytearray()
    if k == 0:
        d += bytes([2, 0, 0x80, 0x05, 0xE0, 0x03])
    while len(d) < 65536:
        for paso in range(1000):
            d += bytes([0x99 if paso % 2 == 0 else 0x77, 0xE8, 0x07])
        d += bytes([6, 0, 1, 2, 3, 4, 5, 6, 7, 8])
    largos.append(trozo('D', bytes(d)))
with open(sys.argv[1].replace('corta', 'larga'), 'wb') as f:
    f.write(b'QGR\x1a' + struct.pack('<H', 1) + trozo('C', cabecera) + b''.join(largos) + trozo('F', fin))
PY
cd "$destino"
./grabacion_fuzz -max_total_time=60 -max_len=4194304 -rss_limit_mb=3072 -timeout=20 -print_final_stats=1 corpus
