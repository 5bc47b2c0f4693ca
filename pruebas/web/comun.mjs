// Shared by the browser tests: the steps' log and failures, polling, the
// screens the page's canvas is read against (the goldens, the glyphs of the
// VGA table), readers put into the page, the table's bytes, and a headless
// Chromium with the built page's server.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

import {servir} from './servidor.mjs';

const AQUI = path.dirname(fileURLToPath(import.meta.url));
const ESPERADO = path.join(AQUI, '..', 'esperado');

const inicio = Date.now();
export const paso = (texto) => console.log(`[${((Date.now() - inicio) / 1000).toFixed(1)} s] ${texto}`);
export class Fallo extends Error {}
export const fallo = (texto) => {
  throw new Fallo(texto);
};
export const esperar = (ms) => new Promise((r) => setTimeout(r, ms));
// Polls `comprobar` every `cada` ms until it gives something true.
export async function hasta(segundos, comprobar, cada = 50) {
  const fin = Date.now() + segundos * 1000;
  for (;;) {
    const r = await comprobar();
    if (r) return r;
    if (Date.now() > fin) return null;
    await esperar(cada);
  }
}

// ---- what the page's screen is read against -----------------------------------------

// A golden screen as RGB bytes (ImageMagick decodes the PNG).
export function dorada(nombre) {
  const png = path.join(ESPERADO, nombre + '.png');
  const [w, h] = execFileSync('identify', ['-format', '%w %h', png]).toString().split(' ').map(Number);
  const rgb = execFileSync('convert', [png, '-depth', '8', 'rgb:-'], {maxBuffer: 1 << 24});
  return {ancho: w, alto: h, base64: rgb.toString('base64')};
}

// The glyphs of the 256 CP437 bytes, as the generated table has them: 16 row
// bytes each, the first byte that draws a glyph taken for it.
export function glifos(tablaVga) {
  const tabla = {};
  for (const linea of fs.readFileSync(tablaVga, 'utf8').split('\n')) {
    const m = linea.match(/^\s*\{([^}]*)\},\s*\/\/\s*0x([0-9A-Fa-f]{2})/);
    if (!m) continue;
    const clave = m[1].split(',').map((b) => parseInt(b, 16)).join(',');
    if (!(clave in tabla)) tabla[clave] = parseInt(m[2], 16);
  }
  tabla[Array(16).fill(0).join(',')] = 0x20;  // a blank cell reads as a space
  return tabla;
}

// Put into the page before its own scripts: readers of its canvas.
export function lectores(glifos) {
  const lienzo = () => document.getElementById('pantalla');
  const rgba = () => {
    const c = lienzo();
    return c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  };
  window.__prueba = {
    tamano: () => `${lienzo().width}x${lienzo().height}`,
    // The canvas against a golden's RGB bytes: the number of pixels that differ.
    diferencia: (g) => {
      const c = lienzo();
      if (c.width !== g.ancho || c.height !== g.alto) return -1;
      const d = rgba(), b = atob(g.base64);
      let n = 0;
      for (let i = 0, j = 0; i < d.length; i += 4, j += 3)
        if (d[i] !== b.charCodeAt(j) || d[i + 1] !== b.charCodeAt(j + 1) ||
            d[i + 2] !== b.charCodeAt(j + 2))
          ++n;
      return n;
    },
    // The characters of a text row (rows and columns from 1); '?' where a cell
    // is no glyph.
    texto: (fila, columna, largo) => {
      const d = rgba(), ancho = lienzo().width;
      let s = '';
      for (let col = columna; col < columna + largo; ++col) {
        const g = [];
        for (let r = 0; r < 16; ++r) {
          let b = 0;
          for (let c = 0; c < 8; ++c) {
            const i = 4 * (((fila - 1) * 16 + r) * ancho + (col - 1) * 8 + c);
            if (d[i] || d[i + 1] || d[i + 2]) b |= 0x80 >> c;
          }
          g.push(b);
        }
        const k = glifos[g.join(',')];
        s += k === undefined ? '?' : String.fromCharCode(k);
      }
      return s;
    },
    // The target image's top left (its yellow head starts 15 columns and 3
    // rows into it), and when it was seen; null when there is no face.
    cara: () => {
      const t = performance.now();
      if (lienzo().height !== 480) return null;
      const d = rgba();
      let x0 = 9999, y0 = 9999, x1 = -1;
      const amarillo = (x, y) => {
        const i = 4 * (y * 640 + x);
        return d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 85;
      };
      for (let y = 121; y < 459; y += 2)
        for (let x = 0; x < 640; ++x)
          if (amarillo(x, y)) {
            x0 = Math.min(x0, x);
            y0 = Math.min(y0, y);
            x1 = Math.max(x1, x);
          }
      if (x1 < 0 || x1 - x0 < 25) return null;
      let arriba = false;
      for (let x = x0; x <= x1; ++x) arriba = arriba || amarillo(x, y0 - 1);
      if (y0 > 121 && arriba) --y0;
      return {x: x0 - 15, y: y0 - 3, t: t};
    },
    // The cannon's left x: its light blue body starts 2 columns into it.
    canon: () => {
      if (lienzo().height !== 480) return null;
      const d = rgba();
      for (let x = 0; x < 640; ++x) {
        const i = 4 * (470 * 640 + x);
        if (d[i] === 0x55 && d[i + 1] === 0x55 && d[i + 2] === 0xff) return x - 2;
      }
      return null;
    },
    // Where on the page the pointer must be for the machine to map it onto
    // screen column i (the middle of the canvas pixels that show it).
    cliente: (i, fila) => {
      const r = lienzo().getBoundingClientRect();
      return {
        x: r.left + (i + 0.5) * r.width / 640,
        y: r.top + (fila + 0.5) * r.height / lienzo().height,
      };
    },
    // The white columns of row 115: a missile that leaves at the top marks
    // the banner's frame there, in its own column.
    marcas: () => {
      if (lienzo().height !== 480) return null;
      const d = rgba(), r = [];
      for (let x = 0; x < 640; ++x) {
        const i = 4 * (115 * 640 + x);
        if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) r.push(x);
      }
      return r;
    },
    tabla: () => Array.from(Module.FS.readFile('/juego/marcador.dat')),
  };
}

// ---- the table's bytes ------------------------------------------------------------------

export const registro = (puntos, nombre) => {
  const b = Buffer.alloc(22);
  b.writeInt16LE(puntos, 0);
  Buffer.from(nombre, 'latin1').copy(b, 2);
  return b;
};
export const blanco = registro(0, 'xxxxxxxxxxxx');
export const TABLA_NUEVA = Buffer.concat(Array(11).fill(blanco));
export const hexa = (b) => Buffer.from(b).toString('hex').replace(/(.{44})/g, '$1\n');

// ---- the browser ----------------------------------------------------------------------------

// A headless Chromium on a profile of its own, and the page's server for
// `carpetaWeb`; `opciones` go to the browser's context (a phone's viewport,
// touch). Returns the server, the profile, the browser, its first page with
// the readers in it, the errors the page logs, and shorthands: leer(f, ...)
// calls a reader, tecla(k) presses a key. cerrar() ends it all. `ajustes`:
// bloquearDatos blocks every site's cookies and data (its storage).
export async function abrir(carpetaWeb, tablaVga, opciones = {}, ajustes = {}) {
  const errores = [];
  const servidor = await servir(carpetaWeb);
  const perfil = fs.mkdtempSync(path.join(os.tmpdir(), 'quimpo-chromium-'));
  if (ajustes.bloquearDatos) {
    fs.mkdirSync(path.join(perfil, 'Default'));
    fs.writeFileSync(path.join(perfil, 'Default', 'Preferences'),
                     JSON.stringify({profile: {default_content_setting_values: {cookies: 2}}}));
  }
  const argumentos = [
    '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--autoplay-policy=user-gesture-required',
  ];
  if (process.getuid && process.getuid() === 0) argumentos.push('--no-sandbox');
  const navegador = await chromium.launchPersistentContext(perfil, {
    executablePath: process.env.QUIMPO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: argumentos,
    viewport: {width: 1000, height: 800},
    hasTouch: true,
    acceptDownloads: true,
    ...opciones,
  });
  await navegador.addInitScript(lectores, glifos(tablaVga));
  const pagina = navegador.pages()[0] || (await navegador.newPage());
  pagina.on('console', (m) => {
    if (m.type() === 'error') errores.push(m.text());
  });
  pagina.on('pageerror', (e) => errores.push(String(e)));
  pagina.on('response', (r) => {
    if (r.status() >= 400) errores.push(`${r.status()} for ${r.url()}`);
  });
  pagina.on('dialog', (d) => d.accept());
  const leer = (f, ...a) => pagina.evaluate(([f, a]) => window.__prueba[f](...a), [f, a]);
  const tecla = (k) => pagina.keyboard.press(k);
  const cerrar = async () => {
    await navegador.close();
    servidor.cerrar();
    fs.rmSync(perfil, {recursive: true, force: true});
  };
  return {servidor, perfil, navegador, pagina, errores, leer, tecla, cerrar};
}

// ---- a whole run in the page ------------------------------------------------------------------

// Plays a whole run in `pagina` (of abrir()), from its sound question: no
// sound, the title, the read-me, one match where the pointer fires here and
// there until the lives are gone, the champion's name `nombre` when the game
// asks for one, the champions, then "n". Returns how the program ended, each
// match's score, and whether the game asked for a name.
export async function jugarPartida({pagina, leer, tecla}, nombre = 'bea') {
  const enEspera = () => pagina.evaluate(() => window.quimpo.esperando);
  const texto = (f, c, n) => leer('texto', f, c, n);
  const PRESEN_FINAL = dorada('presen_final');
  await pagina.keyboard.type('0');
  await tecla('Enter');
  if (!(await hasta(30, async () => (await enEspera()) && (await leer('diferencia', PRESEN_FINAL)) === 0, 100)))
    fallo('no title');
  await tecla('Space');
  if (!(await hasta(10, async () => (await texto(1, 1, 80)).includes('T I R O M E T R O')))) fallo('no read-me');
  await tecla('Space');
  const esAviso = async () => (await leer('tamano')) === '640x480' &&
                              (await texto(17, 15, 21)) === 'UNA VIDA MENOS COLEGA';
  const esVeredicto = async () => (await texto(16, 7, 38)) === 'ERES UN TORPE, NO VES TRES EN UN BURRO';
  const esOtra = async () => (await texto(2, 9, 21)) === 'OTRA PARTIDITA: (S/N)';
  for (const i of [100, 300, 500]) {
    const c = await leer('cliente', i, 300);
    await pagina.mouse.move(c.x, c.y);
    await esperar(200);
    await pagina.mouse.down();
    await pagina.mouse.up();
    await esperar(300);
  }
  let veredicto = false;
  for (let k = 0; k < 5 && !veredicto; ++k) {
    if (!(await hasta(60, async () => (await esAviso()) || (await esVeredicto()), 200)))
      fallo('neither a notice of a lost life nor the verdict');
    veredicto = await esVeredicto();
    await tecla('Space');
    await esperar(300);
  }
  let campeon = false;
  if (!(await hasta(10, esOtra, 200))) {
    campeon = true;
    await pagina.keyboard.type(nombre);
    await tecla('Enter');
    await hasta(10, enEspera);
    await esperar(500);
    await tecla('Space');
    if (!(await hasta(10, esOtra, 200))) fallo('no replay question');
  }
  await pagina.keyboard.type('n');
  const fin = await hasta(10, () => pagina.evaluate(() => window.quimpo.fin));
  if (!fin || fin.estado !== 0) fallo(`the run did not end with status 0: ${JSON.stringify(fin)}`);
  return {fin, partidas: await pagina.evaluate(() => window.quimpo.partidas), campeon};
}

// Runs a browser test's body (of a browser abrir() gave): the test passes when
// the body returns and the page's console holds no error; a failure prints
// FAIL with its reason, and what the console had. The browser is closed in
// any case, then `despues(estado)` runs; the process exits with the status.
export async function probar({errores, cerrar}, cuerpo, despues = () => {}) {
  let estado = 1;
  try {
    await cuerpo();
    if (errores.length) fallo(`errors in the browser's console:\n${errores.join('\n')}`);
    estado = 0;
  } catch (e) {
    console.error(e instanceof Fallo ? `FAIL: ${e.message}` : e);
    if (errores.length) console.error(`console errors:\n${errores.join('\n')}`);
  } finally {
    await cerrar();
    await despues(estado);
  }
  process.exit(estado);
}
