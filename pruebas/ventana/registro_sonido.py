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
stretches that one note by the delay, up to 175 ms. Between two notes the
game draws a character, well under a millisecond: the median note starts
straight after the one before; a busy host may run that drawing late, and the
machine, whose time follows the host's, then starts that one note a tick or
more after the last ended, up to 25 ms. Inside the sound the recording has
exactly the silences of the log and no other sample of silence: those gaps
between notes, and (pausas) one for each of three pauses of about a second,
each inside the sound, at least one of them inside a note; each silence as
long as the log says to a sample.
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


def silencios_del_registro(registro, tonos):
    """The runs of silence inside the sound that the log makes, as their
    lengths in samples: the gaps between notes and the pauses, a pause in a
    gap adding to it. A pause moves everything after it by its length; a note
    that starts at a pause's machine time sounds after it, one that ends there
    ends before it."""
    pausas = [(t, largo) for tipo, *v in registro if tipo == "r" for t, largo in [v]]

    def hasta(t, tambien_en_t):
        return t + sum(largo for tp, largo in pausas if tp < t or (tambien_en_t and tp == t))

    sonando = []  # (start, end) on the stream's clock, in us
    for inicio, largo, _ in tonos:
        fin = inicio + largo
        desde = hasta(inicio, True)
        for tp, _ in sorted(pausas):
            if inicio < tp < fin:
                sonando.append((desde, hasta(tp, False)))
                desde = hasta(tp, True)
        sonando.append((desde, hasta(fin, False)))
    sonando.sort()
    res = []
    for (_, fin), (inicio, _) in zip(sonando, sonando[1:]):
        n = round((inicio - fin) * TASA / 1e6)
        if n > 0:
            res.append(n)
    return res


def comprobar_silencios(huecos, esperados, mal):
    """The recording's silences are the log's, each to a sample."""
    print("silences inside the sound (samples):", huecos, "; the log's:", esperados)
    if len(huecos) != len(esperados) or any(abs(h - e) > 1 for h, e in zip(huecos, esperados)):
        mal.append(f"the silences inside the sound, {huecos} samples, are not the log's {esperados}")


def comprobar_melodia(tonos, mal):
    """The tones are the melody's notes, each at its pitch, 148 to 175 ms
    long, the median within 0.5 ms of 150, each starting no more than 25 ms
    after the one before, the median straight after it (under a ms)."""
    if len(tonos) != len(MELODIA):
        mal.append(f"{len(tonos)} tones, not the melody's {len(MELODIA)}")
    for i, ((inicio, largo, hz), nota) in enumerate(zip(tonos, MELODIA)):
        esperado = 1193180 / (1193180 // HZ_DE[nota])
        antes = inicio - (tonos[i - 1][0] + tonos[i - 1][1]) if i else 0
        ok = abs(hz - esperado) < 1e-6 and 148_000 <= largo <= 175_000 and 0 <= antes <= 25_000
        print(f"{i:2} {nota} start {inicio / 1000:9.3f} ms  {largo / 1000:7.3f} ms  {hz:9.4f} Hz"
              f" (want {esperado:.4f})" + ("" if antes == 0 else f", {antes} us after the note before")
              + ("" if ok else "  <-- wrong"))
        if not ok:
            mal.append(f"note {i}")
    largos = [largo for _, largo, _ in tonos]
    if largos and abs(statistics.median(largos) - 150_000) > 500:
        mal.append(f"the median note lasts {statistics.median(largos) / 1000:.3f} ms")
    antes = [b[0] - (a[0] + a[1]) for a, b in zip(tonos, tonos[1:])]
    if antes and statistics.median(antes) >= 1000:
        mal.append(f"the median note starts {statistics.median(antes) / 1000:.3f} ms after the one before")


def main():
    ruta_registro, grabado, rehecho, caso = sys.argv[1:5]
    registro = leer(ruta_registro)
    grabado, rehecho = muestras(grabado), muestras(rehecho)
    mal = []
    comprobar_flujo(grabado, rehecho, mal)
    tonos = notas(registro)
    comprobar_melodia(tonos, mal)
    pausas = [tuple(v) for tipo, *v in registro if tipo == "r"]
    comprobar_silencios(silencios(grabado), silencios_del_registro(registro, tonos), mal)
    if caso == "melodia":
        if pausas:
            mal.append(f"pauses in the log: {pausas}")
    else:
        print("pauses (machine time us, length us):", pausas)
        if len(pausas) != 3 or any(not 900_000 <= largo <= 1_300_000 for _, largo in pausas):
            mal.append(f"the pauses: {pausas}, not three of about a second")
        if tonos and not all(tonos[0][0] < t < tonos[-1][0] + tonos[-1][1] for t, _ in pausas):
            mal.append("a pause fell outside the sound")
        if not any(inicio < t < inicio + largo for t, _ in pausas for inicio, largo, _ in tonos):
            mal.append("no pause fell inside a note")
    if mal:
        sys.exit("FAIL: " + ", ".join(mal))


if __name__ == "__main__":
    main()
