#!/usr/bin/env python3
"""Finds the tones in a recording of the speaker (48 kHz, mono, signed 16-bit
samples, silence exactly 0) and prints one line per tone: start ms, length ms,
frequency Hz.

The recording is a square wave: a tone of half period h samples that starts
at sample S is high from S on (it starts in a fresh period) and changes sign
at exactly S + ceil(m h), m = 1, 2, ... Tones that follow each other without a
sample of silence are told apart by the edges alone, to the sample:

- From a known start, each edge of the tone narrows the interval of half
  periods h that put the m-th edge where it is; the first edge that leaves no
  h possible belongs to the next tone (or the next tone began before it).
- The next tone's start lies before that edge: within the last half period,
  or where the old tone's last high half ran straight into the new tone's
  first one, so that no edge marks it, or further back when the old tone's
  loose lattice took in some of the new tone's edges. Each sample back to
  the old tone's start is tried as the start: the new tone's lattice from it must hold for the edges after
  it, and the old tone's for the samples before it. The start whose lattice
  reaches furthest into the recording is it: any other loses the lattice
  within a few edges, and a start inside the old tone loses it where the
  new tone begins (however few edges a short new tone has). Of starts that
  reach as far, the latest the old tone accounts for. (Two notes of one
  pitch whose lattices meet to a fraction of a sample cannot be told apart by
  any means, and come out as one tone.)

Usage: tonos.py FILE.raw
       tonos.py --probar  (checks the finder against synthetic recordings)
"""
import array
import bisect
import math
import sys

TASA = 48000
HOLGURA = 1e-9  # for the rounding of the speaker's phase


def tonos(m):
    res = []
    i, n = 0, len(m)
    while i < n:
        if m[i] == 0:
            i += 1
            continue
        j = i
        while j < n and m[j] != 0:
            j += 1
        res.extend(partir(m, i, j))
        i = j
    return res


def ajustar(bordes, i, inicio, hasta):
    """Follows the tone that starts at `inicio` over the edges from index i on
    (those before `hasta`): returns the interval (lo, hi] of its half period
    and the index of the first edge that does not fit it."""
    lo, hi = 0.0, math.inf
    m = 0
    while i < len(bordes) and bordes[i] < hasta:
        m += 1
        d = bordes[i] - inicio
        nlo, nhi = max(lo, (d - 1) / m), min(hi, d / m)
        if nlo >= nhi + HOLGURA:
            break
        lo, hi = nlo, nhi
        i += 1
    return lo, hi, i


def semiperiodo(lo, hi):
    return (lo + hi) / 2 if math.isfinite(hi) else lo + 0.5


def alto_en(j, h):
    """Whether a tone of half period h is high j samples after its start."""
    return math.floor(j / h) % 2 == 0


def frontera(alto, bordes, inicio, h_viejo, i_malo, b):
    """The start of the tone that follows the one started at `inicio`, whose
    first stray edge is bordes[i_malo]. Each sample that could start a tone
    before it is tried: the right one starts the lattice that reaches
    furthest (the whole next tone; any other start loses the lattice within a
    few edges), and the old tone accounts for the samples before it."""
    e = bordes[i_malo]
    # Looked for all the way back to the old tone's start: a short tone tells
    # its half period only loosely, and its lattice may take in the edges of
    # the next tone for a long while (one of the same pitch above all).
    desde = inicio + 1
    # Samples of [desde, k) that the old tone does not account for.
    fuera = [0]
    for k in range(desde, e + 1):
        fuera.append(fuera[-1] + (alto[k] != alto_en(k - inicio, h_viejo)))
    mejor, clave_mejor = e, None
    i = bisect.bisect_left(bordes, desde)
    for s in range(desde, e + 1):
        while i < len(bordes) and bordes[i] <= s:
            i += 1
        if not alto[s]:
            continue  # a tone starts high
        clave = (ajustar(bordes, i, s, b)[2], -fuera[s - desde])
        if clave_mejor is None or clave >= clave_mejor:
            mejor, clave_mejor = s, clave
    return mejor


def partir(m, a, b):
    """Splits the run of sound [a, b) into tones."""
    alto = [v > 0 for v in m[a:b]]
    alto = [False] * a + alto  # indexed by sample
    bordes = [k for k in range(a + 1, b) if alto[k] != alto[k - 1]]
    res = []
    inicio, i = a, 0
    while True:
        lo, hi, j = ajustar(bordes, i, inicio, b)
        if j >= len(bordes):
            fin = b
        else:
            fin = frontera(alto, bordes, inicio, semiperiodo(lo, hi), j, b)
            lo, hi, _ = ajustar(bordes, i, inicio, fin)
        h = semiperiodo(lo, hi)
        res.append((inicio * 1000 / TASA, (fin - inicio) * 1000 / TASA, TASA / (2 * h)))
        if fin >= b:
            return res
        inicio = fin
        while i < len(bordes) and bordes[i] <= inicio:
            i += 1


def sintetizar(notas, huecos):
    """A recording as the window's synthesizer makes it: each note (hz,
    samples) from a fresh period, the phase summed sample by sample; huecos[k]
    samples of silence after note k."""
    m = [0] * 100
    for (hz, largo), hueco in zip(notas, huecos):
        paso, fase = hz / TASA, 0.0
        for _ in range(largo):
            m.append(6000 if fase < 0.5 else -6000)
            fase += paso
            if fase >= 1:
                fase -= 1
        m.extend([0] * hueco)
    return m + [0] * 10


def probar():
    """The finder against recordings made by the synthesizer's own rule, with
    notes of random pitches and lengths, most of them straight after each
    other, some cut short by a pause on either side: every start and length
    must come out to the sample. Two notes of one pitch may come out as one tone when their
    lattices meet."""
    import random
    azar = random.Random(7)
    hz = [1193180 / (1193180 // f) for f in (523, 587, 659, 698, 784, 880, 988)]
    malos = []
    for caso in range(120):
        notas = [(azar.choice(hz), azar.randint(2000, 9000)) for _ in range(azar.randint(3, 10))]
        huecos = [azar.randint(1, 50) if azar.random() < 0.2 else 0 for _ in notas]
        if 60 <= caso < 90:
            # A pause a few ms into a note: a short piece of it straight
            # after the note before, then a long silence.
            k = azar.randrange(1, len(notas))
            notas[k] = (notas[k][0], azar.randint(150, 700))
            huecos[k - 1], huecos[k] = 0, 48000
        elif caso >= 90:
            # A pause a few ms before a note ends: after the silence the
            # note's last piece, then (most often) a note of the same pitch
            # from a fresh period.
            k = azar.randrange(1, len(notas) - 1)
            notas[k] = (notas[k][0], azar.randint(150, 700))
            if azar.random() < 0.7:
                notas[k + 1] = (notas[k][0], notas[k + 1][1])
            huecos[k - 1], huecos[k] = 48000, 0
        verdad, t = [], 100
        for (f, largo), hueco in zip(notas, huecos):
            if verdad and t == verdad[-1][0] + verdad[-1][1] and f == verdad[-1][2]:
                verdad.append((t, largo, f, len(verdad)))  # may merge with the one before
            else:
                verdad.append((t, largo, f, None))
            t += largo + hueco
        halladas = [(round(i * TASA / 1000), round(l * TASA / 1000), f)
                    for i, l, f in tonos(sintetizar(notas, huecos))]
        k = 0
        for inicio, largo, f in halladas:
            # (A piece of a few periods tells its pitch only to about 1 %.)
            tolerancia = 0.5 if largo >= 2000 else f / 100
            if k >= len(verdad) or verdad[k][0] != inicio or abs(verdad[k][2] - f) > tolerancia:
                malos.append(caso)
                break
            fin = verdad[k][0] + verdad[k][1]
            while fin < inicio + largo and k + 1 < len(verdad) and verdad[k + 1][3] is not None:
                k += 1
                fin = verdad[k][0] + verdad[k][1]
            if fin != inicio + largo:
                malos.append(caso)
                break
            k += 1
        else:
            if k != len(verdad):
                malos.append(caso)
    # A note resumed after a pause for its last few ms, then the next note at
    # its pitch from a fresh period: two tones, or one where the piece is a
    # whole number of periods (the two lattices meet). The hard pieces are a
    # little off a whole number of periods: the lattices nearly meet.
    for f in hz:
        periodo = TASA / f
        for r in sorted({g(k * periodo) for k in (2, 3, 5, 8, 13, 21) for g in (math.floor, math.ceil)}):
            halladas = [(round(i * TASA / 1000), round(l * TASA / 1000))
                        for i, l, _ in tonos(sintetizar([(f, r), (f, 7200)], [0, 0]))]
            vueltas = r * f / TASA
            if halladas != [(100, r), (100 + r, 7200)] and not (
                    abs(vueltas - round(vueltas)) < 0.01 and halladas == [(100, r + 7200)]):
                malos.append(f"{f:.2f} Hz after {r} samples")
    if malos:
        sys.exit(f"the tone finder is wrong on synthetic recordings {malos}")
    print("the tone finder finds every synthetic tone to the sample")


def main():
    if sys.argv[1] == "--probar":
        probar()
        return
    m = array.array("h")
    with open(sys.argv[1], "rb") as f:
        m.frombytes(f.read())
    if sys.byteorder == "big":
        m.byteswap()
    for inicio, largo, hz in tonos(m):
        print(f"{inicio:.2f} {largo:.2f} {hz:.2f}")


if __name__ == "__main__":
    main()
