#!/usr/bin/env python3
"""The sound window tests' checks, on what the game's audio logged
(QUIMPO_REGISTRO_SONIDO, plataforma/sdl/audio_sdl.hpp) and what SDL's disk
driver recorded.

Usage: registro_sonido.py LOG RECORDING.raw REMADE.raw melodia|pausas

REMADE.raw is the stream made again from the log by rehacer_sonido (the
game's own synthesizer, fed as the device's callbacks fed it). The device must
have got exactly that stream, sample for sample (with no more than SDL's
silence of a device not yet started or already stopped around it). The notes
are the speaker's changes of the log, at their machine times: the title's
credit melody, each note at the pitch of its letter's divisor and straight
after the one before. The machine holds a note by reading its clock until
150 ms have gone by: the median note lasts 150 ms +- 0.5 ms and none less
than 148 ms; a busy host may wake the game late at a note's end, which
stretches that one note by the delay, up to 175 ms. Inside the sound the
recording has no sample of silence (melodia), or exactly one silence for each
of three pauses of about a second, as long as the pause to a sample, at least
one of them inside a note (pausas).
"""
import array
import statistics
import sys

TASA = 48000
MELODIA = "asddasddasdgfdssdffgfddfdssdsa"
HZ_DE = {"a": 523, "s": 587, "d": 659, "f": 698, "g": 784, "h": 880}


def muestras(ruta):
    m = array.array("h")
    with open(ruta, "rb") as f:
        m.frombytes(f.read())
    return m


def comprobar_flujo(grabado, rehecho, mal):
    """The recording is the stream made again, sample for sample, with only
    silence before and after it."""
    def ceros_al_principio(m):
        k = 0
        while k < len(m) and m[k] == 0:
            k += 1
        return k

    desde = ceros_al_principio(grabado) - ceros_al_principio(rehecho)
    if not any(rehecho):
        mal.append("the stream made again from the log is all silence")
    elif desde < 0 or grabado[desde:desde + len(rehecho)] != rehecho or any(grabado[desde + len(rehecho):]):
        mal.append(f"the device did not get the synthesizer's stream ({len(grabado)} samples"
                   f" recorded, {len(rehecho)} made again from the log)")
    else:
        print(f"the device got the synthesizer's stream of the log, all {len(rehecho)} samples"
              f" ({desde} of silence before it)")


def silencios(m):
    """The runs of silence inside the sound (between its first and last
    sample that is not silence), as their lengths in samples."""
    a = next((k for k, v in enumerate(m) if v != 0), len(m))
    b = len(m) - next((k for k, v in enumerate(reversed(m)) if v != 0), len(m))
    res, k = [], a
    while k < b:
        if m[k] == 0:
            j = k
            while m[j] == 0:
                j += 1
            res.append(j - k)
            k = j
        else:
            k += 1
    return res


def leer(ruta):
    """The log's lines as (kind, numbers...): times in whole microseconds,
    a change's Hz as written."""
    res = []
    for linea in open(ruta):
        tipo, *campos = linea.split()
        res.append((tipo, *(float(c) if tipo == "c" and k == 1 else int(c) for k, c in enumerate(campos))))
    return res


def notas(registro):
    """The tones of the speaker's changes: start and length in machine-time
    microseconds, and Hz."""
    res, actual = [], None  # actual: (start, Hz) of the tone sounding
    for tipo, *valores in registro:
        if tipo != "c":
            continue
        t, hz = valores
        if actual is not None:
            res.append((actual[0], t - actual[0], actual[1]))
            actual = None
        if hz > 0:
            actual = (t, hz)
    return res


def comprobar_melodia(tonos, mal):
    """The tones are the melody's notes, each at its pitch and straight after
    the one before (under a ms), 148 to 175 ms long, the median within 0.5 ms
    of 150."""
    if len(tonos) != len(MELODIA):
        mal.append(f"{len(tonos)} tones, not the melody's {len(MELODIA)}")
    for i, ((inicio, largo, hz), nota) in enumerate(zip(tonos, MELODIA)):
        esperado = 1193180 / (1193180 // HZ_DE[nota])
        antes = inicio - (tonos[i - 1][0] + tonos[i - 1][1]) if i else 0
        ok = abs(hz - esperado) < 1e-6 and 148_000 <= largo <= 175_000 and 0 <= antes < 1000
        print(f"{i:2} {nota} start {inicio / 1000:9.3f} ms  {largo / 1000:7.3f} ms  {hz:9.4f} Hz"
              f" (want {esperado:.4f})" + ("" if antes == 0 else f", {antes} us after the note before")
              + ("" if ok else "  <-- wrong"))
        if not ok:
            mal.append(f"note {i}")
    largos = [largo for _, largo, _ in tonos]
    if largos and abs(statistics.median(largos) - 150_000) > 500:
        mal.append(f"the median note lasts {statistics.median(largos) / 1000:.3f} ms")


def main():
    ruta_registro, grabado, rehecho, caso = sys.argv[1:5]
    registro = leer(ruta_registro)
    grabado, rehecho = muestras(grabado), muestras(rehecho)
    mal = []
    comprobar_flujo(grabado, rehecho, mal)
    tonos = notas(registro)
    comprobar_melodia(tonos, mal)
    huecos = silencios(grabado)
    if caso == "melodia":
        if huecos:
            mal.append(f"silences inside the sound: {huecos} samples")
    else:
        pausas = [tuple(v) for tipo, *v in registro if tipo == "r"]
        print("pauses (machine time us, length us):", pausas, "; silences inside the sound (samples):", huecos)
        if len(pausas) != 3 or any(not 900_000 <= largo <= 1_300_000 for _, largo in pausas):
            mal.append(f"the pauses: {pausas}, not three of about a second")
        elif len(huecos) != 3 or any(abs(h - largo * TASA / 1e6) > 1 for h, (_, largo) in zip(huecos, pausas)):
            mal.append(f"the silences inside the sound, {huecos} samples, are not the pauses")
        if not any(inicio < t < inicio + largo for t, _ in pausas for inicio, largo, _ in tonos):
            mal.append("no pause fell inside a note")
    if mal:
        sys.exit("FAIL: " + ", ".join(mal))


if __name__ == "__main__":
    main()
