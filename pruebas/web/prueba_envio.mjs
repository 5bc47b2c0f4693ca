// The page's button that sends a run to the hall of fame, against the real
// server (the native quimpo-salon serving the built page with --pagina):
//   - a whole run in the page sends nothing; after it the button shows (and
//     a phone's answers are gone);
//   - answers a good run cannot draw (busy with a retry time, refused, no
//     server) are told in Spanish, the button ready again where another try
//     makes sense;
//   - the click sends the run: the page says it was kept, with each match's
//     score and the champion, and links the table, whose /tabla.json has it;
//   - the page served where no hall of fame is known shows no button;
//   - a page on another origin that names the server (as built with its
//     address) sends to it and reads its answer (the server's CORS).
//
// Usage: node prueba_envio.mjs WEB_FOLDER VGA_TABLE, with QUIMPO_NATIVO
// naming the native sub-build (its juego/quimpo-salon and juego/quimpo).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {abrir, dorada, esperar, fallo, hasta, jugarPartida, paso, probar} from './comun.mjs';
import {servir} from './servidor.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
const NATIVO = process.env.QUIMPO_NATIVO;
if (!carpetaWeb || !tablaVga || !NATIVO) {
  console.error('usage: QUIMPO_NATIVO=NATIVE_BUILD node prueba_envio.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}
const SALON = path.join(NATIVO, 'juego', 'quimpo-salon');
if (!fs.existsSync(SALON)) {
  console.error(`no ${SALON}: build the browser build with BUILD_TESTING on`);
  process.exit(2);
}

// The hall of fame on a table of its own, at a free port.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quimpo-envio-'));
const proceso = spawn(SALON, ['--puerto', '0', '--base', path.join(tmp, 'salon.db'), '--pagina', carpetaWeb],
                      {stdio: ['ignore', 'pipe', 'inherit']});
let dicho = '';
proceso.stdout.on('data', (d) => {
  dicho += d;
});
const salon = await hasta(30, () => (dicho.match(/está en (http:\/\/127\.0\.0\.1:\d+\/)/) || [])[1], 100);
if (!salon) {
  proceso.kill();
  console.error(`the hall of fame did not start: ${dicho}`);
  process.exit(1);
}

const {servidor, pagina, errores, leer, tecla, cerrar} = await abrir(carpetaWeb, tablaVga);
let otro = null;
await probar({errores, cerrar}, async () => {
  const enEspera = () => pagina.evaluate(() => window.quimpo.esperando);
  const respuesta = () => pagina.textContent('#respuesta-salon');
  // What the page says once the server (or its absence) answered a click.
  const contestada = (segundos) => hasta(segundos, async () => {
    const t = await respuesta();
    return !t.startsWith('Enviando') && t;
  }, 200);
  // The browser logs the failures it was answered since error number `desde`.
  const olvidar = (desde) => errores.splice(desde, errores.length - desde, ...errores.slice(desde).filter(
      (e) => !/grabaciones|Failed to load resource/.test(e)));
  const tabla = async () => (await fetch(salon + 'tabla.json')).json();
  const peticiones = [];
  pagina.on('request', (r) => peticiones.push(`${r.method()} ${r.url()}`));
  const PREGUNTA = dorada('pregunta');
  const pregunta = async (que) => {
    if (!(await hasta(20, async () => (await enEspera()) && (await leer('diferencia', PREGUNTA)) === 0)))
      fallo(`${que}: no sound question`);
  };

  // ---- a whole run in the page served by the hall of fame ---------------------------------
  await pagina.goto(salon + 'jugar/');
  await pregunta('the served page');
  if ((await hasta(10, () => pagina.evaluate(() => window.quimpo.salon !== undefined && window.quimpo.salon))) !==
      salon)
    fallo(`the served page knows ${await pagina.evaluate(() => window.quimpo.salon)}, not ${salon}`);
  const {partidas, campeon} = await jugarPartida({pagina, leer, tecla});
  if (!(await hasta(10, () => pagina.isVisible('#enviar')))) fallo('no send button after the run');
  // The phone's answers to the last question go with the run: they would cover what the server says.
  if (await pagina.isVisible('#respuestas')) fallo('the phone\'s answers outlive the run');
  // Nothing went to the server but the page's own files.
  const enviadas = peticiones.filter((p) => p.includes(salon) && !p.startsWith(`GET ${salon}jugar/`));
  if (enviadas.length) fallo(`requests to the hall of fame before the click:\n${enviadas.join('\n')}`);
  if ((await tabla()).length !== 0) fallo('the table has an entry before the click');
  paso(`a run in the served page (scores ${JSON.stringify(partidas)}${campeon ? ', a champion' : ''}): ` +
       `nothing sent, the button shows`);

  // ---- answers a good run cannot draw ---------------------------------------------------------
  const antes = errores.length;
  const casos = [
    ['busy', {status: 503, headers: {'Retry-After': '5'}, contentType: 'application/json',
              body: '{"aceptada":false,"motivo":"hay demasiadas reproducciones en curso"}'},
     ['El salón de la fama no puede comprobarla ahora: hay demasiadas reproducciones en curso.',
      'Vuelva a enviarla dentro de 5 s.'], true],
    ['refused', {status: 422, contentType: 'application/json',
                 body: '{"aceptada":false,"motivo":"la reproducción no coincide"}'},
     ['El salón de la fama la ha rechazado: la reproducción no coincide.'], false],
    ['no server', null, [`No se puede enviar: no hay conexión con el salón de la fama (${salon}).`], true],
  ];
  for (const [que, contestar, lineas, otra] of casos) {
    await pagina.route(salon + 'grabaciones', (r) => (contestar ? r.fulfill(contestar) : r.abort()));
    await pagina.click('#enviar');
    const r = await contestada(10);
    const listo = !(await pagina.isDisabled('#enviar'));
    if (!r || !r.startsWith(lineas.join('\n')) || listo !== otra)
      fallo(`${que}: the page says "${r}", the button ${listo ? 'ready' : 'disabled'}`);
    paso(`${que}: "${r.replace(/\n/g, ' / ')}", the button ${listo ? 'ready' : 'disabled'}`);
    await pagina.unroute(salon + 'grabaciones');
    await pagina.evaluate(() => {
      document.getElementById('enviar').disabled = false;
    });
  }
  olvidar(antes);

  // ---- the click sends the run -------------------------------------------------------------------
  const bytes = await pagina.evaluate(async () => (await window.quimpo.bytesGrabacion()).length);
  await pagina.click('#enviar');
  const r = await contestada(120);
  const entradas = await tabla();
  const e = entradas[0];
  const esperado = [
    `Grabación comprobada y guardada en el salón de la fama (entrada ${e && e.id}).`,
    ...partidas.map((p, i) => `Partida ${i + 1}: ${p} puntos`),
    ...(e ? e.campeones : []).map((n) => `Campeón: ${n}`),
    'Ver la tabla del salón de la fama',
  ].join('\n');
  if (entradas.length !== 1 || JSON.stringify(e.puntos) !== JSON.stringify(partidas) ||
      e.campeones.length !== (campeon ? 1 : 0) || r !== esperado)
    fallo(`the send: the page says\n${r}\nnot\n${esperado}\nthe table ${JSON.stringify(entradas)}`);
  const enlace = await pagina.getAttribute('#respuesta-salon a', 'href');
  if (enlace !== salon || !(await pagina.isDisabled('#enviar')))
    fallo(`after the send: the link ${enlace}, the button ${await pagina.isDisabled('#enviar') ? 'disabled' : 'ready'}`);
  await pagina.screenshot({path: path.join(tmp, 'enviada.png')});
  paso(`sent (${bytes} bytes): "${r.replace(/\n/g, ' / ')}"; /tabla.json has it`);

  // ---- the entry's link plays its match in the page ---------------------------------------------
  // The page opened from the table's link closes its own run at the sound
  // question for the replay: neither that run nor the replay is the player's
  // to send.
  await pagina.goto(e.jugar);
  await pagina.selectOption('#velocidad', '400');
  const vista = await hasta(240, () => pagina.evaluate(() => window.quimpo.reproduccion), 500);
  if (!vista || vista.estado !== 0 || JSON.stringify(vista.partidas) !== JSON.stringify(partidas))
    fallo(`the entry's link ${e.jugar} replayed to ${JSON.stringify(vista)}, not the scores ${JSON.stringify(partidas)}`);
  await esperar(1000);
  if (await pagina.isVisible('#enviar')) fallo('a send button after the replay of a link');
  paso(`the entry's link plays its match in the page: scores ${JSON.stringify(vista.partidas)}, no send button`);

  // ---- no hall of fame known ------------------------------------------------------------------------
  await pagina.goto(servidor.direccion);
  await pregunta('the page with no hall of fame');
  await pagina.evaluate(() => Module.pagina.cerrar());
  if (!(await hasta(10, () => pagina.evaluate(() => window.quimpo.fin && window.quimpo.salon === null))))
    fallo(`the run did not end, or a hall of fame is known: ${await pagina.evaluate(() => window.quimpo.salon)}`);
  await esperar(500);
  if (await pagina.isVisible('#enviar')) fallo('a send button with no hall of fame');
  paso('the page with no hall of fame: no button after its run');

  // ---- a page on another origin, built with the server's address -----------------------------------
  const copia = path.join(tmp, 'web');
  fs.cpSync(carpetaWeb, copia, {recursive: true});
  fs.writeFileSync(path.join(copia, 'salon.json'), JSON.stringify({salon}));
  otro = await servir(copia);
  await pagina.goto(otro.direccion);
  await pregunta('the page on another origin');
  await pagina.evaluate(() => Module.pagina.cerrar());
  if (!(await hasta(10, () => pagina.isVisible('#enviar')))) fallo('no send button on another origin');
  const desde = errores.length;
  await pagina.click('#enviar');
  const ro = await contestada(120);
  olvidar(desde);
  // That run was closed before any match: the server's refusal, read across origins.
  if (!ro || !ro.startsWith('El salón de la fama la ha rechazado: la grabación no tiene ninguna partida acabada.'))
    fallo(`the page on another origin did not read the server's refusal: "${ro}"`);
  paso(`a page on another origin sends and reads the answer: "${ro.replace(/\n/g, ' / ')}"`);
}, async (estado) => {
  if (otro) otro.cerrar();
  proceso.kill();
  if (estado === 0) fs.rmSync(tmp, {recursive: true, force: true});
  else console.error(`files kept in ${tmp}`);
});
