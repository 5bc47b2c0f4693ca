// A recording opened from a link (`?reproducir=URL`, as the hall of fame
// gives it), against the native program's replay:
//   - a recording made natively (the bench's recorder, sound on), served by
//     another origin that lets pages read it, comes before the program runs
//     (the module's code held back): the replay starts once it runs, at the
//     4x chosen meanwhile, with no gesture; the line says the sound waits for
//     one, and a click brings it; it ends with the native replay's status
//     and scores, on a folder of its own holding the native replay's table
//     (the player's untouched); "Volver a empezar" then starts a new run,
//     not the link's replay;
//   - links that give no recording each get their line and leave the run on
//     the page playing: a relative address (taken from the page's) that is
//     not there, a file that is no recording, a server that does not let
//     the page read it, an address that is not http.
//
// Usage: node prueba_enlace.mjs WEB_FOLDER VGA_TABLE, with QUIMPO_NATIVO
// naming the native sub-build (its quimpo and pruebas/grabar_partidas).
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import {abrir, dorada, fallo, hasta, hexa, paso, probar, registro} from './comun.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
const NATIVO = process.env.QUIMPO_NATIVO;
if (!carpetaWeb || !tablaVga || !NATIVO) {
  console.error('usage: QUIMPO_NATIVO=NATIVE_BUILD node prueba_enlace.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}
const QUIMPO = path.join(NATIVO, 'quimpo'), GRABADOR = path.join(NATIVO, 'pruebas', 'grabar_partidas');
for (const f of [QUIMPO, GRABADOR]) if (!fs.existsSync(f)) {
  console.error(`no ${f}: build the browser build with BUILD_TESTING on`);
  process.exit(2);
}

// The recording, beside the game's data files as the page packs them (a
// native replay takes the data files beside its recording), and its native
// headless replay: scores, table, status.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quimpo-enlace-'));
for (const f of ['leeme.doc', 'tmsrmn.fon'])
  fs.copyFileSync(path.join(carpetaWeb, '..', 'datos', f), path.join(tmp, f));
const banco = path.join(tmp, 'banco.qgr');
execFileSync(GRABADOR, [banco, '1', '7', '1', tmp]);
const r = spawnSync(QUIMPO, ['--reproducir', banco, '--sin-ventana'], {encoding: 'utf8'});
const nativa = {
  estado: r.status,
  partidas: [...r.stdout.matchAll(/^partida \d+: (-?\d+) puntos$/gm)].map((m) => Number(m[1])),
  tabla: (r.stdout.match(/^tabla de campeones: (.*)$/m) || [])[1],
};
if (r.status !== 0 || !nativa.partidas.length || !nativa.tabla) {
  console.error(`the native replay of the bench's recording: ${r.stdout} ${r.stderr}`);
  process.exit(1);
}

// Another origin's server, as the hall of fame's: the recording (held until
// `soltar`), a file that is no recording, and the recording again without
// the header that lets another origin's page read it.
let soltar;
const retenida = new Promise((listo) => (soltar = listo));
const ABIERTO = {'Access-Control-Allow-Origin': '*'};
const RUTAS = {
  '/grabaciones/1.qgr': [fs.readFileSync(banco), ABIERTO, retenida],
  '/grabaciones/roto.qgr': [Buffer.from('hola'), ABIERTO],
  '/grabaciones/ajena.qgr': [fs.readFileSync(banco), {}],
};
const ajeno = http.createServer(async (pet, res) => {
  const ruta = RUTAS[new URL(pet.url, 'http://x').pathname];
  if (!ruta) return res.writeHead(404, ABIERTO).end();
  await ruta[2];
  res.writeHead(200, {...ruta[1], 'Content-Type': 'application/octet-stream'}).end(ruta[0]);
});
await new Promise((listo) => ajeno.listen(0, '127.0.0.1', listo));
const AJENO = `http://127.0.0.1:${ajeno.address().port}`;

// The browser's rule for a page a player opens from a link: no gesture yet,
// so an audio context is held until one (its clock stands still) and a
// resume() asked before it does nothing. This browser, driven by the test,
// counts its pages as activated from the start: the rule is put in the page.
function sinGesto() {
  let activa = false;
  for (const tipo of ['keydown', 'pointerdown'])
    window.addEventListener(tipo, (e) => activa = activa || e.isTrusted, true);
  Object.defineProperty(navigator, 'userActivation', {value: {get hasBeenActive() { return activa; }}});
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...a) {
      super(...a);
      this.suelto = false;
    }
    get state() {
      return this.suelto || super.state === 'closed' ? super.state : 'suspended';
    }
    resume() {
      if (!activa) return Promise.resolve();
      this.suelto = true;
      return super.resume();
    }
  };
}

const {servidor, navegador, pagina, errores, leer, cerrar} =
    await abrir(carpetaWeb, tablaVga, {serviceWorkers: 'block'});
await navegador.addInitScript(sinGesto);
await probar({errores, cerrar: async () => {
  await cerrar();
  ajeno.close();
  ajeno.closeAllConnections();
}}, async () => {
  const PREGUNTA = dorada('pregunta');
  const q = (f) => pagina.evaluate(f);
  const aviso = () => pagina.textContent('#aviso-grabacion');
  const enLaPregunta = async () => (await q(() => window.quimpo.esperando && !window.quimpo.fin)) &&
                                   (await leer('diferencia', PREGUNTA)) === 0;
  const enlace = (direccion) => `${servidor.direccion}?grabar&reproducir=${encodeURIComponent(direccion)}`;

  // ---- the player's table, kept in the browser --------------------------------------------
  await pagina.goto(servidor.direccion);
  if (!(await hasta(30, enLaPregunta))) fallo('no sound question');
  const SUYA = Buffer.concat([registro(99, 'zoe\0xxxxxxxx'), ...Array(10).fill(registro(0, 'xxxxxxxxxxxx'))]);
  await pagina.evaluate(async (b) => {
    Module.FS.writeFile('/juego/marcador.dat', new Uint8Array(b));
    await Module.pagina.guardar();
  }, [...SUYA]);

  // ---- the link's recording comes before the program runs -----------------------------------
  let codigo;
  const retenido = new Promise((listo) => (codigo = listo));
  await pagina.route('**/quimpo.wasm', async (ruta) => {
    await retenido;
    await ruta.continue();
  });
  await pagina.goto(enlace(`${AJENO}/grabaciones/1.qgr`), {waitUntil: 'domcontentloaded'});
  if (!(await hasta(30, async () => (await q(() => window.quimpo.enlace.fase)) === 'descargando')) ||
      (await aviso()) !== 'Descargando la grabación 1.qgr…')
    fallo(`the download is not told: "${await aviso()}"`);
  await pagina.selectOption('#velocidad', '400');
  soltar();
  if (!(await hasta(30, async () => (await q(() => window.quimpo.enlace.fase)) === 'preparando')) ||
      (await q(() => Module.calledRun)))
    fallo(`the recording did not come before the program ran: "${await aviso()}"`);
  paso(`downloaded before the program runs: "${await aviso()}"`);
  codigo();
  if (!(await hasta(60, async () => (await q(() => window.quimpo.enlace.fase)) === 'reproduciendo' &&
                                   (await aviso()).startsWith('Reproduciendo 1.qgr…'))))
    fallo(`the replay did not start: "${await aviso()}", ${JSON.stringify(await q(() => window.quimpo.enlace))}`);
  await pagina.unroute('**/quimpo.wasm');
  const SONIDO = 'El sonido empieza con la primera tecla o el primer toque.';
  if (!(await hasta(10, async () => (await aviso()).endsWith(SONIDO))))
    fallo(`a replay with no gesture does not say how its sound comes: "${await aviso()}"`);
  // The run ended at its sound question: none of its answers for a touch
  // screen stay over the replay.
  if (!(await pagina.isHidden('#respuestas'))) fallo('the sound question\'s answers show over the replay');
  paso(`the replay starts by itself, silent: "${await aviso()}"`);
  const caja = await pagina.locator('#pantalla').boundingBox();
  await pagina.mouse.click(caja.x + caja.width / 2, caja.y + caja.height / 2);
  if (!(await hasta(60, () => q(() => window.quimpo.grabacion.length > 0))) ||
      (await aviso()).includes(SONIDO))
    fallo(`no sound after a click: "${await aviso()}"`);
  paso('a click lets it sound');
  const fin = await hasta(240, () => q(() => window.quimpo.reproduccion), 200);
  if (!fin) fallo(`the replay never ended: "${await aviso()}"`);
  const dicho = await aviso();
  if (fin.estado !== nativa.estado || JSON.stringify(fin.partidas) !== JSON.stringify(nativa.partidas) ||
      fin.texto !== 'la reproducción ha seguido la grabación hasta su final' ||
      dicho !== `Reproducción de 1.qgr terminada: ${fin.texto}.`)
    fallo(`the link's replay: ${JSON.stringify(fin)}, "${dicho}"; natively ${JSON.stringify(nativa)}`);
  const [suya, propia] = await q(() => ['/juego/marcador.dat', '/reproduccion/marcador.dat'].map(
      (f) => Array.from(Module.FS.readFile(f))));
  if (!Buffer.from(suya).equals(SUYA)) fallo(`the replay touched the player's table:\n${hexa(suya)}`);
  const tabla = propia.map((x) => x.toString(16).padStart(2, '0')).join(' ');
  if (tabla !== nativa.tabla) fallo(`the replay's table is\n${tabla}\nnot the native replay's\n${nativa.tabla}`);
  paso(`the link's replay ends as natively: scores ${JSON.stringify(fin.partidas)}, status ${fin.estado}, ` +
       `its table; the player's untouched; "${dicho}"`);

  await Promise.all([pagina.waitForNavigation(), pagina.click('#otra')]);
  if (new URL(pagina.url()).searchParams.has('reproducir') || !(await hasta(30, enLaPregunta)) ||
      (await q(() => window.quimpo.enlace)) !== null)
    fallo(`"Volver a empezar" after the link's replay: ${pagina.url()}`);
  paso(`"Volver a empezar" starts a new run: ${pagina.url()}`);

  // ---- links that give no recording ----------------------------------------------------------
  // [what, the link, its line, the browser's own errors it causes]
  const casos = [
    ['a relative address that is not there', 'no-esta.qgr',
     'No se puede descargar la grabación no-esta.qgr: el servidor no la tiene (404).', /404/],
    ['a file that is no recording', `${AJENO}/grabaciones/roto.qgr`,
     'No se puede reproducir roto.qgr: no es una grabación (no empieza como una)', null],
    ['a server that does not let the page read it', `${AJENO}/grabaciones/ajena.qgr`,
     'No se puede descargar la grabación ajena.qgr: el servidor no responde, o no deja que esta página la lea.',
     /CORS|ERR_FAILED/],
    ['an address that is not http', 'javascript:alert(1)',
     'No se puede reproducir la grabación del enlace: su dirección no es http ni https.', null],
  ];
  for (const [que, direccion, linea, ruido] of casos) {
    const antes = errores.length;
    await pagina.goto(enlace(direccion));
    if (!(await hasta(30, async () => (await q(() => window.quimpo.enlace.fase)) === 'rechazada')) ||
        (await aviso()) !== linea || !(await hasta(30, enLaPregunta)) ||
        (await q(() => window.quimpo.enlace.url)) !== new URL(direccion, servidor.direccion).href)
      fallo(`${que}: "${await aviso()}", ${JSON.stringify(await q(() => [window.quimpo.enlace, window.quimpo.fin]))}`);
    const suyos = errores.splice(antes);
    errores.push(...suyos.filter((e) => !ruido || !ruido.test(e)));
    paso(`${que}: "${linea}", the run goes on`);
  }
}, async (estado) => {
  if (estado === 0) fs.rmSync(tmp, {recursive: true, force: true});
  else console.error(`files kept in ${tmp}`);
});
