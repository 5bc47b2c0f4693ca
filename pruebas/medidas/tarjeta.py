#!/usr/bin/env python3
"""The far end of the measurements' sound card: drains the FIFO that ALSA's
file plugin writes the samples into, 10 ms of them (48000 Hz, 16 bits, mono)
every 10 ms on the monotonic clock, as a card drains its buffer. So a writer
blocks as on a card and is paced by it. A writer that closes is waited for
again. Ends with SIGTERM.

Usage: tarjeta.py FIFO
"""
import fcntl
import os
import sys
import time

F_SETPIPE_SZ = 1031
PERIODO = 0.010
BYTES = 48000 * 2 // 100

while True:
    fd = os.open(sys.argv[1], os.O_RDONLY)
    try:
        fcntl.fcntl(fd, F_SETPIPE_SZ, 4096)  # the smallest buffer a pipe has
    except OSError:
        pass
    t = time.monotonic()
    while os.read(fd, BYTES):
        t = max(t + PERIODO, time.monotonic() - PERIODO)
        espera = t - time.monotonic()
        if espera > 0:
            time.sleep(espera)
    os.close(fd)
