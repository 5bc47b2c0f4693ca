// The table of champions in the browser's storage, as the window keeps its
// file: every tab of the page keeps every champion, and a storage that cannot
// keep the table (site data blocked, the quota used up, the data cleared while
// the page runs) ends as a disk that cannot write it: the game goes on, the
// champions screen says the score could not be kept, and the page says in
// one line that this browser keeps no champions. A start that fails (the
// page opened as a file, a file of the page missing) says so on the page.
//
// Usage: node prueba_almacen.mjs WEB_FOLDER VGA_TABLE
import path from 'node:path';

import {abrir, esperar, fallo, Fallo, hasta, hexa, paso, registro} from './comun.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
if (!carpetaWeb || !tablaVga) {
  console.error('usage: node prueba_almacen.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}

const AVISO = 'NO SE PUDO GUARDAR TU PUNTUACION EN MARCADOR.DAT';
// A table whose places all score below a match without a hit: every such
// match's champion takes a place of its own, and none pushes out another.
const SEMBRADA = Buffer.concat(Array(11).fill(registro(-5, 'nadie')));
const nombres = (tabla) => {
  const r = [];
  for (let k = 0; k < 11; ++k) {
    const b = Buffer.from(tabla.slice(22 * k, 22 * k + 22));
    r.push([b.readInt16LE(0), b.subarray(2, b.indexOf(0, 2) < 0 ? 22 : b.indexOf(0, 2)).toString('latin1')]);
  }
  return r;
};

// A page of the browser, driven through one match without a hit to the
// champion's name.
function jugador(pagina) {
  const leer = (f, ...a) => pagina.evaluate(([f, a]) => window.__prueba[f](...a), [f, a]);
  const enEspera = () => pagina.evaluate(() => window.quimpo.esperando);
  const tecla = (k) => pagina.keyboard.press(k);
  const esAviso = async () =>
    (await leer('tamano')) === '640x480' && (await leer('texto', 17, 15, 21)) === 'UNA VIDA MENOS COLEGA';
  const esVeredicto = async () => (await leer('texto', 16, 7, 38)) === 'ERES UN TORPE, NO VES TRES EN UN BURRO';
  return {
    leer,
    // From the page's start to the name's prompt.
    async hastaElNombre(quien) {
      if (!(await hasta(20, enEspera)))
        fallo(`${quien}: no sound question`);
      await pagina.keyboard.type('0');
      await tecla('Enter');
      // The title waits for a key at its end, the read-me too.
      for (const que of ['title', 'read-me']) {
        await esperar(300);
        if (!(await hasta(40, enEspera, 100))) fallo(`${quien}: the ${que} does not wait for a key`);
        await tecla('Space');
      }
      if (!(await hasta(10, async () => (await leer('tamano')) === '640x480'))) fallo(`${quien}: no match`);
      for (let k = 0; !(await esVeredicto()); ++k) {
        if (k === 4) fallo(`${quien}: no verdict after three lives`);
        if (!(await hasta(90, async () => (await esAviso()) || (await esVeredicto()), 200)))
          fallo(`${quien}: no notice of a lost life nor a verdict`);
        if (await esAviso()) {
          await tecla('Space');
          await esperar(300);
        }
      }
      await tecla('Space');
      await esperar(500);
    },
    // Types the name; true when the champions screen comes, with `aviso`
    // whether it says the score could not be kept.
    async nombre(quien) {
      await pagina.keyboard.type(quien);
      await tecla('Enter');
      // The champions list: the rows of names, this one's among them.
      const enLaLista = async () => {
        if (!(await enEspera())) return false;
        for (let fila = 7; fila <= 17; ++fila)
          if ((await leer('texto', fila, 1, 80)).includes(quien)) return true;
        return false;
      };
      if (!(await hasta(20, enLaLista, 200))) fallo(`${quien}: no champions list after the name`);
      await esperar(200);
      return {aviso: (await leer('texto', 18, 14, AVISO.length)) === AVISO};
    },
    tabla: async () => Buffer.from(await leer('tabla')),
  };
}

const lineaDelAlmacen = (pagina) =>
  pagina.evaluate(() => {
    const l = document.getElementById('almacen');
    return l && l.offsetParent !== null ? l.textContent : null;
  });

const casos = [];
const caso = (nombre, f) => casos.push([nombre, f]);

// ---- two tabs, and a third that reads what both wrote -----------------------------------
caso('two tabs', async () => {
  const b = await abrir(carpetaWeb, tablaVga);
  try {
    const {pagina, servidor, navegador} = b;
    await pagina.goto(servidor.direccion);
    if (!(await hasta(20, () => pagina.evaluate(() => window.quimpo.esperando)))) fallo('no start');
    // The folder's storage starts with the table above.
    await pagina.evaluate(async (bytes) => {
      Module.FS.writeFile('/juego/marcador.dat', new Uint8Array(bytes));
      await Module.pagina.guardar();
    }, [...SEMBRADA]);
    await pagina.reload();
    const otra = await navegador.newPage();
    await otra.goto(servidor.direccion);
    const a = jugador(pagina), c = jugador(otra);
    // Both tabs loaded the folder before either wrote a champion.
    await Promise.all([a.hastaElNombre('tab A'), c.hastaElNombre('tab B')]);
    if (!(await a.tabla()).equals(SEMBRADA) || !(await c.tabla()).equals(SEMBRADA))
      fallo('the tabs did not start from the sown table');
    if ((await a.nombre('ANA')).aviso) fallo('tab A could not keep ANA');
    if ((await c.nombre('BEA')).aviso) fallo('tab B could not keep BEA');
    const tercera = await navegador.newPage();
    await tercera.goto(servidor.direccion);
    if (!(await hasta(20, () => tercera.evaluate(() => window.quimpo.esperando)))) fallo('third tab: no start');
    const leida = Buffer.from(await tercera.evaluate(() => Array.from(Module.FS.readFile('/juego/marcador.dat'))));
    const quienes = nombres(leida).filter(([p]) => p === 0).map(([, n]) => n).sort();
    if (quienes.join() !== 'ANA,BEA') fallo(`a third tab reads the champions ${quienes}:\n${hexa(leida)}`);
    if (!leida.equals(await c.tabla())) fallo('the third tab reads another table than tab B wrote');
    paso('ANA in tab A, then BEA in tab B: a third tab reads both');
    if (b.errores.length) fallo(`errors in the console:\n${b.errores.join('\n')}`);
  } finally {
    await b.cerrar();
  }
});

// ---- a storage that cannot keep the table --------------------------------------------------
// Each: how the browser is set up before the first visit, and what happens
// to its storage during the match.
const averias = [
  ['site data blocked', {bloquear: true}],
  ['the quota used up', {antes: (cdp, origen) =>
    cdp.send('Storage.overrideQuotaForOrigin', {origin: origen, quotaSize: 1})}],
  ['the storage cleared during the match', {durante: (cdp, origen) =>
    cdp.send('Storage.clearDataForOrigin', {origin: origen, storageTypes: 'all'})}],
];
for (const [nombre, {bloquear, antes, durante}] of averias) {
  caso(nombre, async () => {
    const b = await abrir(carpetaWeb, tablaVga, {}, bloquear ? {bloquearDatos: true} : {});
    try {
      const {pagina, servidor, navegador} = b;
      const cdp = await navegador.newCDPSession(pagina);
      const origen = servidor.direccion.replace(/\/$/, '');
      if (antes) await antes(cdp, origen);
      await pagina.goto(servidor.direccion);
      const j = jugador(pagina);
      if (durante) {
        if (!(await hasta(20, () => pagina.evaluate(() => window.quimpo.esperando)))) fallo('no start');
        if (await lineaDelAlmacen(pagina)) fallo('the page says the storage fails before it does');
        await durante(cdp, origen);
      }
      await j.hastaElNombre(nombre);
      const {aviso} = await j.nombre('EVA');
      if (!aviso) fallo(`the champions screen does not say "${AVISO}"`);
      const linea = await lineaDelAlmacen(pagina);
      if (!linea || !/no puede guardar la tabla de campeones/.test(linea))
        fallo(`the page does not say that it cannot keep the champions (${linea})`);
      // The game goes on: the replay question, and a new match.
      await pagina.keyboard.press('Space');
      if (!(await hasta(10, async () => (await j.leer('texto', 2, 9, 21)) === 'OTRA PARTIDITA: (S/N)', 200)))
        fallo('no replay question after the champions');
      paso(`${nombre}: the game goes on, the champions screen says "${AVISO}", the page: "${linea}"`);
    } finally {
      await b.cerrar();
    }
  });
}

// ---- a failed start ----------------------------------------------------------------------------
const arranques = [
  ['the page opened as a file', null, /file:\/\/.*HTTP/s],
  ['quimpo.wasm missing', 'quimpo.wasm', /quimpo\.wasm.*Vuelve a cargar/s],
  ['quimpo.data missing', 'quimpo.data', /quimpo\.data.*Vuelve a cargar/s],
  ['almacen.js missing', 'almacen.js', /almacen\.js.*Vuelve a cargar/s],
];
caso('a failed start', async () => {
  // (no service worker: it would serve the files a visit before kept)
  const b = await abrir(carpetaWeb, tablaVga, {serviceWorkers: 'block'});
  try {
    const {pagina, servidor} = b;
    for (const [nombre, falta, dice] of arranques) {
      await pagina.unrouteAll();
      if (falta) await pagina.route(`**/${falta}`, (r) => r.fulfill({status: 404, body: ''}));
      await pagina.goto(falta ? servidor.direccion : 'file://' + path.resolve(carpetaWeb, 'index.html'));
      const texto = await hasta(10, () => pagina.evaluate(() => {
        const f = document.getElementById('fallo');
        return f && f.offsetParent !== null ? f.innerText : null;
      }));
      if (!texto || !dice.test(texto)) fallo(`${nombre}: the page says ${JSON.stringify(texto)}`);
      paso(`${nombre}: the page says "${texto.replace(/\n+/g, ' ')}"`);
    }
    await pagina.unrouteAll();
    await pagina.goto(servidor.direccion);
    if (!(await hasta(20, () => pagina.evaluate(() => window.quimpo.esperando)))) fallo('no start');
    if (await pagina.evaluate(() => document.getElementById('fallo'))) fallo('a good start says it failed');
  } finally {
    await b.cerrar();
  }
});

let estado = 0;
const solo = process.env.QUIMPO_CASO;
for (const [nombre, f] of casos) {
  if (solo && !nombre.includes(solo)) continue;
  try {
    await f();
  } catch (e) {
    estado = 1;
    console.error(e instanceof Fallo ? `FAIL (${nombre}): ${e.message}` : e);
  }
}
process.exit(estado);
