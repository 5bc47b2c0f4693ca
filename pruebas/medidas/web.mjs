// The browser version's figures, measured in headless Chromium from outside
// the page where that is possible: the time from opening the page to the
// sound question on the canvas, and the CPU of all the browser's processes
// (/proc/PID/task/*/schedstat, in ns) with an empty page, while the game
// waits at the question and over the first 1.5 s of a match (inside its
// first sweep); then, in the same browser, its own cost of a moving picture
// without the game (piso_web.html: a canvas changed from a timer 60 times a
// second as the game's page changes its own, and a CSS animation); then the
// same page at 1x, 4x and 6x CPU throttling (see below). Run by
// pruebas/medidas/web.sh.
//
// Usage: node web.mjs WEB_FOLDER
import fs from 'node:fs';

import {chromium} from '../web/node_modules/playwright-core/index.mjs';
import {servir} from '../web/servidor.mjs';

const carpeta = process.argv[2];
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

// The scheduler's time of a process tree: every thread of every process
// whose ancestry reaches `raiz`.
function cpuNs(raiz) {
  const padres = new Map();
  for (const p of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      padres.set(Number(p), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const delArbol = (pid) => {
    for (let q = pid; q > 1; q = padres.get(q)) if (q === raiz) return true;
    return false;
  };
  let ns = 0;
  for (const pid of padres.keys()) {
    if (!delArbol(pid)) continue;
    try {
      for (const t of fs.readdirSync(`/proc/${pid}/task`))
        ns += Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
    } catch {}
  }
  return ns;
}
async function cpuDurante(raiz, ms) {
  const c0 = cpuNs(raiz), t0 = process.hrtime.bigint();
  await esperar(ms);
  const c1 = cpuNs(raiz), t1 = process.hrtime.bigint();
  return (100 * (c1 - c0)) / Number(t1 - t0);
}

const servidor = await servir(carpeta);
const argumentos = [
  '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];
if (process.getuid && process.getuid() === 0) argumentos.push('--no-sandbox');
const lanzar = () => chromium.launch({executablePath: '/usr/bin/chromium', headless: true, args: argumentos});

// The question: told by the page's own record of its first key wait and last
// paint before it (a canvas read would hold the page up), looked at from
// inside the page every 50 ms, so that the looking costs the page's start
// nothing (a poll from here is a task of the page's and this script's every
// time, on the same two cores).
const veces = [];
const PRUEBAS = 9;
for (let k = 0; k < PRUEBAS; ++k) {
  const b = await lanzar();
  const p = await b.newPage({viewport: {width: 1000, height: 800}});
  await p.goto(servidor.direccion);
  await p.evaluate(() => new Promise((listo) => {
    const mirar = () => (window.quimpo && window.quimpo.marcas.primeraEspera >= 0 ? listo() : setTimeout(mirar, 50));
    mirar();
  }));
  const m = await p.evaluate(() => ({
    pregunta: Math.max(window.quimpo.marcas.primeraEspera, window.quimpo.marcas.ultimaPintura),
    cargada: performance.getEntriesByType('navigation')[0].loadEventEnd,
  }));
  veces.push(m);
  await b.close();
}
const mediana = (v) => v.sort((a, b) => a - b)[v.length >> 1];
const abierta = veces.map((m) => m.pregunta), cargada = veces.map((m) => m.pregunta - m.cargada);
console.log(`question on the canvas (${PRUEBAS} runs, a new browser each), ms after the page opened: ` +
            `median ${mediana(abierta).toFixed(0)}, worst ${Math.max(...abierta).toFixed(0)}; ` +
            `after it was loaded: median ${mediana(cargada).toFixed(0)}, worst ${Math.max(...cargada).toFixed(0)}`);

const b = await lanzar();
// The browser's main process: the child of this one that runs Chromium.
const raiz = fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map(Number).find((p) => {
  try {
    const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid &&
           fs.readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('chrom');
  } catch {
    return false;
  }
});
if (!raiz) throw new Error('the browser\'s process was not found');
const p = await b.newPage({viewport: {width: 1000, height: 800}});
// What the browser costs with nothing to do: an empty page.
await esperar(1000);
console.log(`browser CPU with an empty page: ${(await cpuDurante(raiz, 10000)).toFixed(2)} % of one core over 10 s`);
await p.goto(servidor.direccion);
await p.waitForFunction(() => window.quimpo && window.quimpo.esperando, null, {polling: 50});
await esperar(1000);
console.log(`browser CPU waiting at the question: ${(await cpuDurante(raiz, 10000)).toFixed(2)} % of one core over 10 s`);
await p.keyboard.type('0');
await p.keyboard.press('Enter');
await esperar(2500);  // the title sequence with sound off
await p.keyboard.press('Space');
await esperar(500);  // the read-me
await p.mouse.move(300, 700);
await p.keyboard.press('Space');
await esperar(200);
console.log(`browser CPU in a match's first sweep: ${(await cpuDurante(raiz, 1500)).toFixed(2)} % of one core over 1.5 s`);

// The browser's floor: the same viewport, a page with no game.
const piso = await servir(new URL('.', import.meta.url).pathname);
for (const [modo, que] of [['lienzo', 'a 640 x 480 canvas, 40 x 32 of it put 60 times a second'],
                           ['animacion', 'a 40 x 32 box in a CSS animation']]) {
  await p.goto(piso.direccion + 'piso_web.html?' + modo);
  await esperar(1000);
  console.log(`browser CPU, no game, ${que}: ${(await cpuDurante(raiz, 3000)).toFixed(2)} % of one core over 3 s`);
}
await b.close();
piso.cerrar();

// ---- slower machines: the DevTools protocol's CPU throttling -------------------------
// For each rate, in a browser of its own on the desktop viewport: the cold
// start (a first visit: the files from the server, the service worker
// keeping them), the warm start (the next visit, from the kept files), the
// CPU at the question, the title's melody with sound on (the pace: how late
// the program's timed sleeps woke it; the sound: holes between the blocks
// handed over while a tone sounded), and the CPU in a match's first sweep.
for (const tasa of [1, 4, 6]) {
  const nav = await lanzar();
  const raizT = fs.readdirSync('/proc').filter((q) => /^\d+$/.test(q)).map(Number).find((q) => {
    try {
      const stat = fs.readFileSync(`/proc/${q}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === process.pid &&
             fs.readFileSync(`/proc/${q}/comm`, 'utf8').startsWith('chrom') && q !== raiz;
    } catch {
      return false;
    }
  });
  const ctx = await nav.newContext({viewport: {width: 1000, height: 800}});
  const pg = await ctx.newPage();
  const cdp = await ctx.newCDPSession(pg);
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: tasa});
  const pregunta = async () => {
    await pg.waitForFunction(() => window.quimpo && window.quimpo.marcas.primeraEspera >= 0, null, {polling: 50});
    return pg.evaluate(() => Math.max(window.quimpo.marcas.primeraEspera, window.quimpo.marcas.ultimaPintura));
  };
  await pg.goto(servidor.direccion + '?grabar');
  const fria = await pregunta();
  await pg.waitForFunction(async () => (await caches.keys()).length > 0 && navigator.serviceWorker.controller,
                           null, {polling: 100, timeout: 30000});
  const tibias = [];
  for (let k = 0; k < 3; ++k) {
    await pg.goto(servidor.direccion + '?grabar');
    tibias.push(await pregunta());
  }
  await esperar(1000);
  const cpuPregunta = raizT ? (await cpuDurante(raizT, 5000)).toFixed(1) + ' %' : '?';
  await pg.keyboard.type('1');
  await pg.keyboard.press('Enter');
  await pg.waitForFunction(() => window.quimpo.espera === 1, null, {polling: 100, timeout: 60000});
  const ritmo = await pg.evaluate(() => {
    const tarde = window.quimpo.despertares.map(([d, w]) => w - d).sort((a, b) => a - b);
    const bloques = window.quimpo.grabacion;
    let huecos = 0;
    for (let i = 1; i < bloques.length; ++i) {
      const [m0, s0] = bloques[i - 1], [m1] = bloques[i];
      if (s0.some((v) => v !== 0) && m1 > m0 + s0.length) ++huecos;
    }
    return {n: tarde.length, mediana: tarde[tarde.length >> 1], peor: tarde[tarde.length - 1], huecos,
            bloques: bloques.length};
  });
  await pg.keyboard.press('Space');
  await esperar(500);
  await pg.mouse.move(300, 700);
  await pg.keyboard.press('Space');
  await esperar(200);
  const cpuPartida = raizT ? (await cpuDurante(raizT, 1500)).toFixed(1) + ' %' : '?';
  console.log(`CPU throttled ${tasa}x: question cold ${fria.toFixed(0)} ms, warm (from the kept files) ` +
              `${tibias.map((t) => t.toFixed(0)).join('/')} ms; CPU at the question ${cpuPregunta}, ` +
              `in a match's first sweep ${cpuPartida} of one core; title with sound: timed sleeps ` +
              `woke late by median ${ritmo.mediana.toFixed(2)} ms, worst ${ritmo.peor.toFixed(1)} ms ` +
              `(${ritmo.n} sleeps); ${ritmo.huecos} holes in ${ritmo.bloques} sound blocks`);
  await nav.close();
}
servidor.cerrar();
