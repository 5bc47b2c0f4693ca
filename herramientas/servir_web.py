#!/usr/bin/env python3
"""Serves the browser version's folder on 127.0.0.1, as a real static host
does: each file compressed with gzip when the browser accepts it (the page's
download is then what a player's browser fetches from a host), else as it is.

Usage: servir_web.py PORT FOLDER
"""
import gzip
import http.server
import os
import sys

# The page's files that compress (everything but images).
COMPRIMIBLES = {'.html', '.js', '.css', '.wasm', '.data', '.json', '.webmanifest', '.svg', '.txt'}


class Manejador(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.data': 'application/octet-stream',
        '.webmanifest': 'application/manifest+json',
        '.js': 'text/javascript',
    }
    comprimidos = {}  # path -> (mtime, size, gzip bytes)

    def acepta_gzip(self):
        for parte in self.headers.get('Accept-Encoding', '').split(','):
            codigo, _, q = parte.strip().partition(';')
            if codigo.strip().lower() == 'gzip' and q.strip().replace(' ', '') not in ('q=0', 'q=0.0'):
                return True
        return False

    def send_head(self):
        ruta = self.translate_path(self.path)
        if os.path.isdir(ruta):
            ruta = os.path.join(ruta, 'index.html')
        if (os.path.splitext(ruta)[1] not in COMPRIMIBLES or not os.path.isfile(ruta)
                or not self.acepta_gzip()):
            return super().send_head()
        st = os.stat(ruta)
        guardado = self.comprimidos.get(ruta)
        if not guardado or guardado[:2] != (st.st_mtime_ns, st.st_size):
            with open(ruta, 'rb') as f:
                guardado = (st.st_mtime_ns, st.st_size, gzip.compress(f.read(), 6))
            self.comprimidos[ruta] = guardado
        cuerpo = guardado[2]
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(ruta))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(cuerpo)))
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Last-Modified', self.date_time_string(int(st.st_mtime)))
        self.end_headers()
        if self.command == 'GET':
            self.wfile.write(cuerpo)
        return None

    def end_headers(self):
        if not any(h.lower().startswith(b'vary:') for h in getattr(self, '_headers_buffer', [])):
            self.send_header('Vary', 'Accept-Encoding')
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit('uso: servir_web.py PUERTO CARPETA')
    puerto, carpeta = int(sys.argv[1]), sys.argv[2]

    def manejador(*a, **k):
        return Manejador(*a, directory=carpeta, **k)

    with http.server.ThreadingHTTPServer(('127.0.0.1', puerto), manejador) as servidor:
        try:
            servidor.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
