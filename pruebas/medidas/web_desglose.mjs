// Where the browser version's CPU goes: the same waits as web.mjs (at the
// sound question, a match's first 1.5 s), each split by the browser's
// process type and thread name (/proc/PID/task/*/schedstat, in ns), and the
// page's calls from the module a second (its sleeps by their ms, its paints
// and their pixels); then the same split of a page with no game whose canvas
// changes as the game's does in a match (piso_web.html). Run by hand after
// the web build and the browser test's npm ci:
//   node pruebas/medidas/web_desglose.mjs build-web/web
import fs from 'node:fs';

import {chromium} from '../web/node_modules/playwright-core/index.mjs';
import {servir} from '../web/servidor.mjs';

const carpeta = process.argv[2];
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

// ns of every thread of the browser's processes, by "type:thread".
function hilos() {
  const ns = new Map();
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const linea = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8');
      if (!linea.includes('chrom')) continue;
      const tipo = (linea.match(/--type=([a-z-]+)/) || [0, 'browser'])[1];
      for (const t of fs.readdirSync(`/proc/${p}/task`)) {
        const n = Number(fs.readFileSync(`/proc/${p}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
        const k = tipo + ':' + fs.readFileSync(`/proc/${p}/task/${t}/comm`, 'utf8').trim();
        ns.set(k, (ns.get(k) || 0) + n);
      }
    } catch {}
  }
  return ns;
}

const servidor = await servir(carpeta);
const argumentos = [
  '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];
if (process.getuid && process.getuid() === 0) argumentos.push('--no-sandbox');
const b = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true, args: argumentos});
const p = await b.newPage({viewport: {width: 1000, height: 800}});
await p.goto(servidor.direccion);
await p.waitForFunction(() => window.quimpo && window.quimpo.esperando, null, {polling: 50});
// Every call of the module into the page is counted on its way through.
await p.evaluate(() => {
  const c = (window.cuentas = {});
  const pagina = Module.pagina;
  for (const k of Object.keys(pagina)) {
    const f = pagina[k];
    pagina[k] = function(...a) {
      c[k] = (c[k] || 0) + 1;
      if (k === 'pintar') c['pixels painted'] = (c['pixels painted'] || 0) + (a[5] - a[3]) * (a[6] - a[4]);
      if (k === 'dormir') c[`dormir ${a[0]} ms`] = (c[`dormir ${a[0]} ms`] || 0) + 1;
      return f.apply(this, a);
    };
  }
});
async function tramo(nombre, ms) {
  await p.evaluate(() => Object.keys(window.cuentas || {}).forEach((k) => delete window.cuentas[k]));
  const a = hilos(), t0 = Date.now();
  await esperar(ms);
  const d = hilos(), t = Date.now() - t0;
  const c = await p.evaluate(() => window.cuentas || {});
  console.log(`== ${nombre}, over ${(t / 1000).toFixed(1)} s: % of one core by thread`);
  const filas = [...d].map(([k, v]) => [k, (100 * (v - (a.get(k) || 0))) / (t * 1e6)]);
  for (const [k, v] of filas.filter(([, v]) => v >= 0.1).sort((x, y) => y[1] - x[1]))
    console.log(`  ${v.toFixed(2).padStart(6)}  ${k}`);
  console.log('  the page\'s calls a second:');
  for (const [k, v] of Object.entries(c).sort()) console.log(`  ${Math.round((v * 1000) / t).toString().padStart(6)}  ${k}`);
}
await esperar(1000);
await tramo('waiting at the question', 5000);
await p.keyboard.type('0');
await p.keyboard.press('Enter');
await esperar(2500);
await p.keyboard.press('Space');
await esperar(500);
await p.mouse.move(300, 700);
await p.keyboard.press('Space');
await esperar(200);
await tramo('a match\'s first sweep', 1500);
// The same split of the browser's own floor (piso_web.html): no game.
const piso = await servir(new URL('.', import.meta.url).pathname);
await p.goto(piso.direccion + 'piso_web.html?lienzo');
await esperar(1000);
await tramo('no game: a canvas, 40 x 32 of it put 60 times a second', 1500);
await b.close();
piso.cerrar();
servidor.cerrar();
