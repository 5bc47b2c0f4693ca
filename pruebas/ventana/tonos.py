#!/usr/bin/env python3
"""Finds the tones in a recording of the speaker (48 kHz, mono, signed 16-bit
samples, silence exactly 0) and prints one line per tone: start ms, length ms,
frequency Hz. Tones that follow each other without a gap are told apart by the
change of period (or the fresh period that starts each tone).

Usage: tonos.py FILE.raw
"""
import array
import statistics
import sys

TASA = 48000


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


def mediana(xs):
    return statistics.median(xs)


def partir(m, a, b):
    """Splits the run of sound [a, b) into tones. Every tone starts with a rise
    (its first half period high); where one tone follows another at once, the
    earlier one's last period is cut short, or runs long when the new one
    starts in a high half, or the period changes."""
    subidas = [k for k in range(a, b) if m[k] > 0 and (k == a or m[k - 1] <= 0)]
    periodos = [y - x for x, y in zip(subidas, subidas[1:])]
    cortes = [a]
    previos = []
    k = 0
    while k < len(periodos):
        p = periodos[k]
        siguientes = periodos[k + 1:k + 5]
        if len(previos) >= 2:
            antes = mediana(previos[-4:])
            if p < antes - 1.5 and (not siguientes or p < mediana(siguientes) - 1.5):
                # Cut short: the next tone starts at the next rise.
                cortes.append(subidas[k + 1])
                previos = []
                k += 1
                continue
            if (p > antes + 1.5 and siguientes
                    and abs(mediana(siguientes[:3]) - antes) <= 1.5):
                # The same pitch again, started during a high half: that half
                # ran long by as much as the new tone started late.
                cortes.append(subidas[k] + round(p - antes))
                previos = []
                k += 1
                continue
            if (abs(p - antes) > 1.5 and siguientes
                    and abs(mediana([p] + siguientes[:3]) - antes) > 1.5):
                # A new period from this rise on (its first period may hold
                # the end of the earlier tone: not part of the estimate).
                cortes.append(subidas[k])
                previos = []
                k += 1
                continue
        previos.append(p)
        k += 1
    cortes.append(b)
    res = []
    for x, y in zip(cortes, cortes[1:]):
        if y <= x:
            continue
        s = [k for k in subidas if x <= k < y][1:]  # the first period may be cut
        hz = (len(s) - 1) * TASA / (s[-1] - s[0]) if len(s) > 1 else 0
        res.append((x * 1000 / TASA, (y - x) * 1000 / TASA, hz))
    return res


def main():
    m = array.array("h")
    with open(sys.argv[1], "rb") as f:
        m.frombytes(f.read())
    if sys.byteorder == "big":
        m.byteswap()
    for inicio, largo, hz in tonos(m):
        print(f"{inicio:.2f} {largo:.2f} {hz:.2f}")


if __name__ == "__main__":
    main()
