#!/usr/bin/env bash
# The hall of fame server under damaged and hostile recordings: a bench
# recording turned many ways (bytes flipped, with their chunk's CRC wrong and
# made right again, cut anywhere, chunks inserted with good CRCs, lengths
# claimed far beyond the bytes or the bounds, machine time claimed beyond its
# limit, a hostile table of champions in the header, noise, a body over the
# size limit), posted a few at once to a live server. Every answer is a clean
# 201 or 200 with what was kept, or 422 or 413 with a reason; the server
# answers reads all along; the table holds whole entries only, each with its
# recording; no replay's folder is left behind.
# Usage: hostiles.sh SOURCE_DIR BUILD_DIR [SEED]
set -uo pipefail
obra=$(cd "$2" && pwd)
salon=$obra/juego/quimpo-salon
grabar=$obra/pruebas/grabar_campeon
semilla=${3:-$RANDOM}
for p in "$salon" "$grabar"; do [ -x "$p" ] || { echo "not built: $p"; exit 1; }; done

T=$(mktemp -d)
source "$(dirname "$0")/comun.bash"
vigia=
terminar() {
    [ -n "$vigia" ] && kill "$vigia" 2>/dev/null
    parar_servidores
    rm -rf "$T"
}
trap terminar EXIT
fallos=0
fallo() { echo "FAIL: $*"; fallos=$((fallos + 1)); }

mkdir -p "$T/juego" "$T/casos" "$T/respuestas" "$T/tmp"
cp "$obra/juego/leeme.doc" "$obra/juego/tmsrmn.fon" "$T/juego/"
"$grabar" grabar "$T/juego" ana "$T/buena.qgr" >/dev/null || { echo "cannot record"; exit 1; }

# The cases, one file each, named after what was done to the recording.
echo "mutations with seed $semilla (hostiles.sh SOURCE BUILD $semilla repeats them)"
python3 - "$T/buena.qgr" "$T/casos" "$semilla" <<'PY' || exit 1
import os, random, struct, sys, zlib
buena = open(sys.argv[1], 'rb').read()
casos, rnd = sys.argv[2], random.Random(int(sys.argv[3]))
def trozo(tipo, carga, largo=None):
    t = tipo + struct.pack('<I', len(carga) if largo is None else largo) + carga
    return t + struct.pack('<I', zlib.crc32(t))
def varint(n):
    b = bytearray()
    while True:
        b.append((n & 0x7F) | (0x80 if n > 0x7F else 0))
        n >>= 7
        if not n:
            return bytes(b)
inicio, trozos, p = buena[:6], [], 6
while p < len(buena):
    n = struct.unpack('<I', buena[p + 1:p + 5])[0]
    trozos.append((buena[p:p + 1], buena[p + 5:p + 5 + n]))
    p += 5 + n + 4
assert trozos[0][0] == b'C' and trozos[-1][0] == b'F', 'not a whole recording'
def junta(ts):
    return inicio + b''.join(trozo(t, c) for t, c in ts)
assert junta(trozos) == buena
def poner(nombre, datos):
    with open(os.path.join(casos, nombre), 'wb') as f:
        f.write(datos)
datos = [i for i, (t, _) in enumerate(trozos) if t == b'D']
poner('buena', buena)
poner('vacia', b'')
poner('ruido', bytes(rnd.randrange(256) for _ in range(4096)))
poner('inicio_y_ruido', inicio + bytes(rnd.randrange(256) for _ in range(4096)))
for k in range(16):  # bytes flipped anywhere: mostly a CRC that fails
    b = bytearray(buena)
    for _ in range(rnd.randint(1, 4)):
        b[rnd.randrange(len(b))] ^= rnd.randint(1, 255)
    poner(f'volteo_{k}', bytes(b))
for k in range(30):  # bytes flipped in records, the CRC made right: a replay
    ts = list(trozos)
    i = rnd.choice(datos)
    c = bytearray(ts[i][1])
    for _ in range(rnd.randint(1, 3)):
        c[rnd.randrange(len(c))] ^= rnd.randint(1, 255)
    ts[i] = (b'D', bytes(c))
    poner(f'volteo_crc_{k}', junta(ts))
for k in range(12):  # cut anywhere, inside the header too
    poner(f'corte_{k}', buena[:rnd.randrange(1, len(buena))])
poner('corte_tras_trozo', junta(trozos[:len(trozos) // 2]))
for k in range(10):  # a chunk of random records, its CRC good
    ts = list(trozos)
    ts.insert(rnd.randint(1, len(ts) - 1), (b'D', bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 300)))))
    poner(f'trozo_aleatorio_{k}', junta(ts))
ts = list(trozos); ts.insert(datos[3], trozos[datos[3]])
poner('trozo_repetido', junta(ts))
ts = list(trozos); ts.insert(1, (b'D', b''))
poner('trozo_vacio', junta(ts))
ts = list(trozos); ts.insert(2, trozos[0])
poner('segunda_cabecera', junta(ts))
ts = list(trozos); ts.insert(2, (b'X', b'hola'))
poner('tipo_desconocido', junta(ts))
poner('tras_el_fin', buena + trozo(b'D', trozos[datos[0]][1]))
# Lengths claimed beyond the bytes, the chunk's bound or the reader's.
for nombre, i, largo in [('largo_enorme_cabecera', 0, 0xFFFFFFFF), ('largo_enorme_datos', datos[5], 0xFFFFFFF0),
                         ('largo_sobre_limite', datos[5], (1 << 20) + 1), ('largo_fin', len(trozos) - 1, 1 << 30)]:
    b = bytearray(junta(trozos[:i]))
    b += trozo(trozos[i][0], trozos[i][1], largo)
    b += junta(trozos[i + 1:])[6:]
    poner(nombre, bytes(b))
cab = trozos[0][1]
n = cab[0]
for nombre, c in [('version_larga', bytes([255]) + cab[1:]),
                  ('version_vacia', bytes([0]) + cab[1 + n:]),
                  ('tabla_enorme', cab[:-1] + b'\x01' + struct.pack('<I', 0xFFFFFFFF)),
                  ('tabla_sobre_limite', cab[:-1] + b'\x01' + struct.pack('<I', 65537) + bytes(65537)),
                  ('velocidad_enorme', cab[:1 + n] + struct.pack('<H', 65535) + cab[3 + n:])]:
    poner(nombre, junta([(b'C', c)] + trozos[1:]))
# A table of champions with names a page or a line of text must not take as
# they are: markup, line ends, quotes, control and high bytes.
tabla = b''
for k, nombre in enumerate([b'<script>x', b'a\nPartida 1: 9', b'"\\\x01\x1b[2J', b'\xff\xfe\xb0\x00x', b'\t\r']):
    tabla += struct.pack('<h20s', 900 - k, nombre)
tabla += struct.pack('<h20s', 0, b'xxxxxxxxxxxx') * 6
poner('tabla_hostil', junta([(b'C', cab[:-1] + b'\x01' + struct.pack('<I', len(tabla)) + tabla)] + trozos[1:]))
# Machine time claimed past its limit (2^50 µs): a record's, a jump's, the
# end's; and one far ahead but under it, all the records after it with it,
# that only a replay can refuse.
def tras(i, registro):
    ts = list(trozos)
    ts.insert(i, (b'D', registro))
    return junta(ts)
poner('tiempo_registro', tras(datos[2], b'\x01' + varint(1 << 50) + b'\x1c\x00'))
poner('tiempo_salto', tras(datos[2], b'\x05\x00' + varint((1 << 62))))
poner('tiempo_fin', junta(trozos[:-1] + [(b'F', trozos[-1][1][:4] + varint(1 << 50))]))
poner('tiempo_lejano', tras(datos[2], b'\x01' + varint(1 << 49) + b'\x1c\x00'))
# Over the size limit (1 MiB here), in chunks of good CRCs.
relleno = [(b'D', bytes(rnd.randrange(256) for _ in range(600000))) for _ in range(2)]
poner('sobre_el_tamano', junta(trozos[:1] + relleno + trozos[1:]))
PY

# The replays' private folders go into $T/tmp, to be seen gone at the end.
TMPDIR=$T/tmp arrancar --base "$T/salon.db" --simultaneas 3 --por-direccion 3 --tiempo 30 --tamano 1
# Reads all along: a failed one is written down.
(
    while :; do
        curl -s --max-time 10 -o /dev/null -w '%{http_code}\n' "$url/tabla.json" >>"$T/lecturas" ||
            echo "no answer" >>"$T/lecturas"
        sleep 0.1
    done
) &
vigia=$!

# Each case posted, three at once (as many as the server replays at once).
cat >"$T/enviar" <<'FIN'
#!/bin/sh
# enviar URL CASES ANSWERS NAME: the answer's body and its status code.
curl -s --max-time 60 -o "$3/$4" -w '%{http_code}' -H 'Content-Type: application/octet-stream' \
    --data-binary "@$2/$4" "$1/grabaciones" >"$3/$4.codigo"
FIN
ls "$T/casos" | xargs -P 3 -I{} sh "$T/enviar" "$url" "$T/casos" "$T/respuestas" {}
# The good one again, once its first answer is in: the same entry.
cp "$T/casos/buena" "$T/casos/buena_otra_vez"
sh "$T/enviar" "$url" "$T/casos" "$T/respuestas" buena_otra_vez
kill "$vigia" 2>/dev/null
wait "$vigia" 2>/dev/null
vigia=

# Every answer clean, the table whole.
curl -s --max-time 10 -o "$T/tabla.json" "$url/tabla.json" || fallo "no table at the end"
python3 - "$T/casos" "$T/respuestas" "$T/tabla.json" "$url" <<'PY' || fallos=$((fallos + 1))
import hashlib, json, os, sys, urllib.request
casos, respuestas, tabla, url = sys.argv[1:]
mal, guardadas = [], {}
for nombre in sorted(os.listdir(casos)):
    codigo = open(os.path.join(respuestas, nombre + '.codigo')).read().strip()
    cuerpo = open(os.path.join(respuestas, nombre), 'rb').read()
    try:
        r = json.loads(cuerpo)
    except ValueError:
        r = None
    datos = open(os.path.join(casos, nombre), 'rb').read()
    if codigo in ('201', '200') and r and r.get('aceptada') is True and r['entrada']['puntos']:
        guardadas[hashlib.sha256(datos).hexdigest()] = nombre
        que = 'kept' if codigo == '201' else 'known'
        print(f'  {nombre}: {codigo} {que}, {r["entrada"]["puntos"]} points, champions {r["entrada"]["campeones"]}')
    elif codigo in ('422', '413') and r and r.get('aceptada') is False and r.get('motivo', '').strip():
        print(f'  {nombre}: {codigo} {r["motivo"]}')
    else:
        mal.append(f'{nombre}: {codigo} {cuerpo[:200]!r}')
# What must come out as it does whatever the seed.
esperado = {'buena': '201', 'buena_otra_vez': '200', 'vacia': '422', 'sobre_el_tamano': '413',
            'tiempo_registro': '422', 'tiempo_salto': '422', 'tiempo_fin': '422', 'tiempo_lejano': '422',
            'largo_enorme_cabecera': '422', 'tabla_enorme': '422', 'corte_tras_trozo': '422'}
for nombre, codigo in esperado.items():
    dado = open(os.path.join(respuestas, nombre + '.codigo')).read().strip()
    if dado != codigo:
        mal.append(f'{nombre}: {dado}, not {codigo}')
entradas = json.load(open(tabla))
for e in entradas:
    with urllib.request.urlopen(e['grabacion'], timeout=10) as r:
        g = r.read()
    if not e['puntos'] or not e['fecha_recibida'] or not e['version'] or hashlib.sha256(g).hexdigest() != e['sha256']:
        mal.append(f'a half entry: {e}')
if sorted(e['sha256'] for e in entradas) != sorted(guardadas):
    mal.append(f'the table is not what was kept: {[e["sha256"] for e in entradas]} against {guardadas}')
for m in mal:
    print('FAIL:', m)
sys.exit(1 if mal else 0)
PY
sort "$T/lecturas" | uniq -c | grep -v ' 200$' && fallo "reads not answered all along"
[ -s "$T/lecturas" ] || fallo "no read was made"
[ -z "$(ls -A "$T/tmp")" ] || fallo "replays' folders left behind: $(ls -A "$T/tmp")"
kill -0 "${servidores[0]}" 2>/dev/null || fallo "the server ended"

if [ "$fallos" -gt 0 ]; then
    echo "$fallos failed (seed $semilla)"
    exit 1
fi
echo "all passed: $(ls "$T/casos" | wc -l) recordings, $(wc -l <"$T/lecturas") reads meanwhile"
