// The server of ./jugar --web sends the page's files as a real host does:
// compressed with gzip when the browser accepts it, as they are otherwise,
// each byte for byte the build's; and the page plays through it.
//
// Usage: node prueba_servidor.mjs WEB_FOLDER VGA_TABLE
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import {chromium} from 'playwright-core';

import {esperar, fallo, Fallo, hasta, paso} from './comun.mjs';

const AQUI = path.dirname(fileURLToPath(import.meta.url));
const SERVIR = path.join(AQUI, '..', '..', 'herramientas', 'servir_web.py');
const [carpetaWeb] = process.argv.slice(2);
if (!carpetaWeb) {
  console.error('usage: node prueba_servidor.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}

const libre = () => new Promise((listo) => {
  const s = net.createServer();
  s.listen(0, '127.0.0.1', () => {
    const p = s.address().port;
    s.close(() => listo(p));
  });
});
const pedir = (url, cabeceras) => new Promise((listo, mal) => {
  http.get(url, {headers: cabeceras}, (r) => {
    const trozos = [];
    r.on('data', (t) => trozos.push(t));
    r.on('end', () => listo({estado: r.statusCode, cabeceras: r.headers, cuerpo: Buffer.concat(trozos)}));
  }).on('error', mal);
});

const puerto = await libre();
const servidor = spawn('python3', [SERVIR, String(puerto), carpetaWeb], {stdio: ['ignore', 'ignore', 'pipe']});
const base = `http://127.0.0.1:${puerto}/`;
let estado = 1, navegador = null;
try {
  if (!(await hasta(10, () => pedir(base, {}).then(() => true, () => false), 100))) fallo('the server does not answer');
  // Each way of asking: the encoding the answer must have.
  const maneras = [
    ['gzip, deflate, br', 'gzip'],
    ['gzip;q=0, deflate', undefined],
    ['', undefined],
  ];
  const archivos = fs.readdirSync(carpetaWeb).filter((f) => /\.(html|js|css|wasm|data|txt)$/.test(f));
  for (const f of archivos) {
    const propio = fs.readFileSync(path.join(carpetaWeb, f));
    for (const [acepta, codigo] of maneras) {
      const r = await pedir(base + f, acepta ? {'Accept-Encoding': acepta} : {});
      const cuerpo = r.cabeceras['content-encoding'] === 'gzip' ? zlib.gunzipSync(r.cuerpo) : r.cuerpo;
      if (r.estado !== 200 || r.cabeceras['content-encoding'] !== codigo || !cuerpo.equals(propio))
        fallo(`${f} asked with "${acepta}": ${r.estado}, ${r.cabeceras['content-encoding']}, ` +
              `${cuerpo.length} bytes of ${propio.length}`);
      if (codigo && r.cuerpo.length >= propio.length * 0.9 && propio.length > 4096)
        fallo(`${f}: ${r.cuerpo.length} bytes gzip for ${propio.length}`);
    }
  }
  const wasm = await pedir(base + 'quimpo.wasm', {'Accept-Encoding': 'gzip'});
  if (wasm.cabeceras['content-type'] !== 'application/wasm') fallo(`quimpo.wasm as ${wasm.cabeceras['content-type']}`);
  paso(`${archivos.length} files: gzip when accepted, as they are otherwise, byte for byte the build's`);

  const argumentos = ['--disable-gpu', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) argumentos.push('--no-sandbox');
  navegador = await chromium.launch({executablePath: process.env.QUIMPO_CHROMIUM || '/usr/bin/chromium',
                                     headless: true, args: argumentos});
  const pagina = await navegador.newPage();
  let comprimidos = 0;
  pagina.on('response', async (r) => {
    if ((await r.allHeaders())['content-encoding'] === 'gzip') ++comprimidos;
  });
  await pagina.goto(base);
  if (!(await hasta(20, () => pagina.evaluate(() => window.quimpo && window.quimpo.esperando))))
    fallo('the page served so does not reach the sound question');
  await esperar(200);
  if (comprimidos < 4) fallo(`only ${comprimidos} of the page's files came compressed`);
  paso(`Chromium gets ${comprimidos} files compressed and the game reaches the sound question`);
  estado = 0;
} catch (e) {
  console.error(e instanceof Fallo ? `FAIL: ${e.message}` : e);
} finally {
  if (navegador) await navegador.close();
  servidor.kill();
}
process.exit(estado);
