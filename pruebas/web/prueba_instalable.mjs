// The page as an installed game: its manifest and its service worker.
//   - the manifest is linked, valid for the browser (no errors, installable),
//     names the game, asks for full screen held sideways, and its icons are
//     PNG files of the sizes it says;
//   - after the first visit the page reloads with the server stopped, and
//     the game starts and plays;
//   - a new build (other files, another version) served again replaces the
//     kept files at the next visit, and the old ones are dropped; the hall of
//     fame's address (salon.json) is never the kept one: the next visit
//     already has the new.
//
// Usage: node prueba_instalable.mjs WEB_FOLDER VGA_TABLE
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {abrir, esperar, fallo, hasta, paso, probar} from './comun.mjs';
import {servir} from './servidor.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
if (!carpetaWeb || !tablaVga) {
  console.error('usage: node prueba_instalable.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}

// A copy of the build's folder: the test makes a "new build" of it.
const copia = fs.mkdtempSync(path.join(os.tmpdir(), 'quimpo-web-'));
fs.cpSync(carpetaWeb, copia, {recursive: true});
const {servidor, navegador, pagina, errores, leer, cerrar} = await abrir(copia, tablaVga);
let otro = null;
await probar({errores, cerrar}, async () => {
  const cdp = await navegador.newCDPSession(pagina);
  const arranca = async (que) => {
    // The sound question, answered silent, then the title in the graphics mode.
    if (!(await hasta(20, async () => (await pagina.evaluate(() => window.quimpo && window.quimpo.espera)) === 2 &&
                                       (await leer('texto', 5, 1, 80)).includes('QUIERES SONIDO'))))
      fallo(`${que}: no sound question`);
    await pagina.keyboard.type('0');
    await pagina.keyboard.press('Enter');
    if (!(await hasta(30, async () => (await leer('tamano')) === '640x480' &&
                                      (await pagina.evaluate(() => window.quimpo.espera)) === 1, 100)))
      fallo(`${que}: the title never waited for a key`);
  };

  // ---- the page for everyone ----------------------------------------------------------
  await pagina.goto(servidor.direccion);
  await arranca('the first visit');
  const accesible = await pagina.evaluate(() => {
    const c = document.getElementById('pantalla');
    const d = document.getElementById(c.getAttribute('aria-describedby') || '-');
    return {nombre: c.getAttribute('aria-label'), descripcion: d ? d.textContent : '',
            sonido: document.body.textContent.includes('El sonido empieza con la primera tecla o el primer toque')};
  });
  if (!accesible.nombre || !accesible.descripcion.includes('juego') || !accesible.sonido)
    fallo(`the page for everyone: ${JSON.stringify(accesible)}`);
  // Shift+Tab reaches the page's controls and goes through them all.
  const enfocados = [];
  const botones = await pagina.evaluate(() => document.querySelectorAll('nav button, nav input, nav select').length);
  for (let k = 0; k < botones; ++k) {
    await pagina.keyboard.press('Shift+Tab');
    enfocados.push(await pagina.evaluate(() => document.activeElement.tagName === 'BUTTON' ?
                                             document.activeElement.textContent.trim() : ''));
  }
  for (const control of ['Pantalla completa', 'Captura de pantalla', 'Vaciar la tabla de campeones'])
    if (!enfocados.includes(control)) fallo(`the keyboard reached ${JSON.stringify(enfocados)}, not ${control}`);
  await pagina.evaluate(() => document.activeElement.blur());
  paso('the canvas has a name and a description, the page says when sound starts; the keyboard reaches its controls');

  // ---- the manifest -------------------------------------------------------------------
  const m = await cdp.send('Page.getAppManifest');
  if (!m.url || m.errors.length) fallo(`the manifest ${m.url || '(none linked)'}: ${JSON.stringify(m.errors)}`);
  const manifiesto = JSON.parse(m.data);
  for (const [clave, valor] of [['name', 'TIROMETRO'], ['display', 'fullscreen'], ['orientation', 'landscape']])
    if (manifiesto[clave] !== valor) fallo(`the manifest's ${clave} is ${manifiesto[clave]}, not ${valor}`);
  if (new URL(manifiesto.start_url, m.url).href !== servidor.direccion)
    fallo(`the manifest starts at ${manifiesto.start_url}`);
  const lados = [];
  for (const icono of manifiesto.icons) {
    const png = fs.readFileSync(path.join(copia, icono.src));
    const lado = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
    if (png.toString('latin1', 1, 4) !== 'PNG' || icono.type !== 'image/png' || icono.sizes !== lado)
      fallo(`the icon ${icono.src} is ${lado}, not a PNG of ${icono.sizes}`);
    lados.push(png.readUInt32BE(16));
  }
  if (!lados.includes(192) || !lados.includes(512)) fallo(`the icons are ${lados.join(', ')} pixels`);
  paso(`the manifest is linked and valid: TIROMETRO, full screen, sideways, icons of ${lados.join(' and ')} px`);

  // ---- the service worker: no network -------------------------------------------------
  const guardados = () => pagina.evaluate(async () => {
    const nombres = (await caches.keys()).filter((n) => n.startsWith('quimpo-'));
    const r = {};
    for (const n of nombres) r[n] = (await (await caches.open(n)).keys()).map((p) => new URL(p.url).pathname);
    return r;
  });
  const listos = await hasta(30, async () => {
    const c = await guardados();
    const n = Object.keys(c);
    return n.length === 1 && c[n[0]].includes('/quimpo.wasm') && c[n[0]].includes('/quimpo.data') &&
           (await pagina.evaluate(() => navigator.serviceWorker.controller !== null)) ? c : null;
  }, 200);
  if (!listos) fallo(`the page's files were never kept: ${JSON.stringify(await guardados())}`);
  const [viejo] = Object.keys(listos);
  // The hall of fame's address is asked of the network at every visit.
  const faltan = fs.readdirSync(copia).filter((a) => !['servicio.js', 'salon.json'].includes(a) &&
                                                     !listos[viejo].includes('/' + a));
  if (faltan.length) fallo(`files not kept: ${faltan.join(', ')}`);
  const info = await estorbos(cdp);
  if (info.length) fallo(`not installable: ${info.join(', ')}`);
  const puerto = new URL(servidor.direccion).port;
  servidor.cerrar();
  if (await fetch(servidor.direccion).then(() => true, () => false))
    fallo('the server still answers after it was stopped');
  await pagina.reload();
  await arranca('a visit with the server stopped');
  paso(`all ${listos[viejo].length} files kept in ${viejo}; with the server stopped the page reloaded and played`);

  // ---- a new build ------------------------------------------------------------------------
  const MARCA = '/* otra compilación */';
  fs.appendFileSync(path.join(copia, 'estilo.css'), MARCA + '\n');
  const servicio = path.join(copia, 'servicio.js');
  fs.writeFileSync(servicio, fs.readFileSync(servicio, 'utf8').replace(/const VERSION = '[^']*'/,
                                                                       'const VERSION = \'prueba\''));
  const SALON = 'http://127.0.0.1:9/';
  fs.writeFileSync(path.join(copia, 'salon.json'), JSON.stringify({salon: SALON}));
  otro = await servir(copia, Number(puerto));
  await pagina.reload();
  const salon = await hasta(10, () => pagina.evaluate(() => window.quimpo.salon !== undefined && [window.quimpo.salon]));
  if (!salon || salon[0] !== SALON) fallo(`the visit after the new build knows the hall of fame ${JSON.stringify(salon && salon[0])}, not ${SALON}`);
  const nuevo = await hasta(30, async () => {
    const c = await guardados();
    return Object.keys(c).join() === 'quimpo-prueba' ? c : null;
  }, 200);
  if (!nuevo) fallo(`the new build's files did not replace the old: ${Object.keys(await guardados())}`);
  await pagina.reload();
  await arranca('the visit after the new build');
  const css = await pagina.evaluate(() => fetch('estilo.css').then((r) => r.text()));
  if (!css.includes(MARCA)) fallo('the page kept the old build\'s estilo.css');
  paso('a new build replaced the kept files at the next visit (its hall of fame already at that visit); ' +
       'the old cache is gone');
}, async (estado) => {
  if (otro) otro.cerrar();
  fs.rmSync(copia, {recursive: true, force: true});
});

// What the browser says stands in the way of installing the page.
async function estorbos(cdp) {
  try {
    const r = await cdp.send('Page.getInstallabilityErrors');
    return r.installabilityErrors.map((e) => e.errorId);
  } catch (e) {
    return [];  // a browser without the question
  }
}
