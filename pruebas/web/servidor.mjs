// A plain static server of one folder on 127.0.0.1, at a free port.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TIPOS = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// `puerto` 0 takes a free one; a given one serves the same origin again.
export function servir(carpeta, puerto = 0) {
  const raiz = path.resolve(carpeta);
  const servidor = http.createServer((pet, res) => {
    const ruta = decodeURIComponent(new URL(pet.url, 'http://x').pathname);
    const archivo = path.join(raiz, ruta.endsWith('/') ? ruta + 'index.html' : ruta);
    if (!archivo.startsWith(raiz + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(archivo, (error, datos) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {
        'Content-Type': TIPOS[path.extname(archivo)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(datos);
    });
  });
  return new Promise((listo) => {
    servidor.listen(puerto, '127.0.0.1', () => {
      listo({
        direccion: `http://127.0.0.1:${servidor.address().port}/`,
        // Open connections are cut too: a closed server serves nothing more.
        cerrar: () => {
          servidor.close();
          servidor.closeAllConnections();
        },
      });
    });
  });
}
