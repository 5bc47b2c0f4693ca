// The page on a phone (a small viewport with touch, as a phone's browser
// reports itself): two whole matches by touch alone, from the sound question
// to the page's end panel.
//   - the layout: held sideways the picture takes the whole height; held
//     upright it is at the top, with the line about turning the phone;
//   - the sound question's Sí plays sound; every screen that waits for a key
//     goes on with a tap; the on-screen answers show only at their question,
//     the phone's keyboard only at the champion's name;
//   - a name composed by a composing keyboard (the DevTools protocol's IME
//     composition, step by step, then committed) reaches the game once, as
//     its final text;
//   - the phone's keyboard goes away once the name is typed;
//   - a phone's Backspace deletes in the name, whether it comes as a key or
//     as the field's deletion alone;
//   - Otra plays another match, Salir ends the run.
//
// Usage: node prueba_movil.mjs WEB_FOLDER VGA_TABLE
import path from 'node:path';

import {abrir, esperar, fallo, hasta, paso, probar} from './comun.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
if (!carpetaWeb || !tablaVga) {
  console.error('usage: node prueba_movil.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}

const TUMBADO = {width: 844, height: 390}, DE_PIE = {width: 390, height: 844};
const {servidor, perfil, navegador, pagina, errores, leer, cerrar} = await abrir(carpetaWeb, tablaVga, {
  viewport: TUMBADO, isMobile: true, hasTouch: true, deviceScaleFactor: 2,
});
await probar({errores, cerrar}, async () => {
  const cdp = await navegador.newCDPSession(pagina);
  const foto = (nombre) => pagina.screenshot({path: path.join(process.env.QUIMPO_FOTOS || perfil, nombre)});
  const ver = () => pagina.evaluate(() => {
    const q = window.quimpo, r = document.getElementById('respuestas');
    const visibles = [...r.querySelectorAll('button')].filter((b) => !r.hidden && b.offsetParent)
                         .map((b) => b.textContent);
    const e = document.getElementById('entrada');
    return {pregunta: q.pregunta, espera: q.espera, botones: visibles.join('/'), modo: e.inputMode,
            foco: document.activeElement === e, fin: q.fin};
  });
  // What each prompt offers on a phone: its answers and the field's mode.
  const OFRECE = {
    sonido: {botones: 'Sí/No', modo: 'none'}, tecla: {botones: '', modo: 'none'},
    nombre: {botones: '', modo: 'text'}, otra: {botones: 'Otra/Salir', modo: 'none'},
  };
  const llegar = async (pregunta, que, comprobar = async () => true) => {
    let v = null;
    const bien = await hasta(90, async () => {
      v = await ver();
      return v.pregunta === pregunta && (await comprobar());
    }, 100);
    if (!bien) fallo(`${que}: never waited at '${pregunta}' (${JSON.stringify(v)})`);
    const o = OFRECE[pregunta];
    if (v.botones !== o.botones || v.modo !== o.modo)
      fallo(`${que}: offers answers '${v.botones}' and keyboard '${v.modo}', not '${o.botones}', '${o.modo}'`);
  };
  const tocar = async (columna = 320, fila = 200) => {
    const c = await leer('cliente', columna, fila);
    await pagina.touchscreen.tap(c.x, c.y);
  };
  const responder = (texto) => pagina.tap(`#respuestas button:text-is("${texto}")`);
  const caja = (id) => pagina.evaluate((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return {x: r.left, y: r.top, w: r.width, h: r.height, visible: r.height > 0};
  }, id);

  // ---- the sound question, the layout in both orientations ----------------------
  await pagina.goto(`${servidor.direccion}?grabar`);
  await llegar('sonido', 'the sound question');
  await foto('movil-pregunta-tumbado.png');
  {
    const c = await caja('pantalla'), g = await caja('girar');
    if (Math.abs(c.h - TUMBADO.height) > 1 || Math.abs(c.w - Math.floor(TUMBADO.height * 4 / 3)) > 1 || g.visible)
      fallo(`sideways, the picture is ${c.w}x${c.h} at ${c.y}, not the whole height` +
            (g.visible ? ', and the line about turning shows' : ''));
  }
  await pagina.setViewportSize(DE_PIE);
  await esperar(200);
  await foto('movil-pregunta-de-pie.png');
  {
    const c = await caja('pantalla'), g = await caja('girar');
    if (c.y > 1 || Math.abs(c.w - DE_PIE.width) > 1 || !g.visible || g.y < c.y + c.h)
      fallo(`upright, the picture is ${c.w}x${c.h} at ${c.y}, the turning line ` +
            `${g.visible ? 'at ' + g.y : 'hidden'}`);
  }
  await pagina.setViewportSize(TUMBADO);
  await esperar(200);
  paso('sideways the picture takes the whole height; upright it is at the top, a line says to turn');

  // ---- Sí, the title, the read-me: taps ------------------------------------------------
  await responder('Sí');
  await llegar('tecla', 'the title', async () => (await leer('tamano')) === '640x480');
  if ((await pagina.evaluate(() => window.quimpo.altavoz.length)) === 0) fallo('Sí left the title silent');
  await tocar();
  await llegar('tecla', 'the read-me', async () => (await leer('texto', 1, 1, 80)).includes('T I R O M E T R O'));
  paso('Sí played the title\'s melody; a tap went on from the title to the read-me');

  // A match by taps: the notices of a lost life and the verdict go on with a
  // tap, and the champion's name is typed with the phone's keyboard.
  const partida = async (que) => {
    await tocar();
    if (!(await hasta(10, async () => (await leer('canon')) !== null))) fallo(`${que}: no cannon on the screen`);
    for (let vidas = 0;; ++vidas) {
      await llegar('tecla', `${que}, life ${vidas + 1}`);
      if (vidas > 3) fallo(`${que}: more than three lives`);
      if ((await leer('texto', 17, 15, 21)) !== 'UNA VIDA MENOS COLEGA') break;
      await tocar();
      await hasta(5, async () => (await ver()).pregunta === '');
    }
    await foto(`movil-veredicto-${que}.png`);
    await tocar();
    await llegar('nombre', `${que}: the champion's name`);
    await tocar();
    if (!(await ver()).foco) fallo(`${que}: a tap at the name did not bring up the phone's keyboard`);
  };
  const campeones = async (que, visto) => {
    if (!(await hasta(10, async () => (await leer('texto', 14, 20, visto.length)) === visto)))
      fallo(`${que}: the name on the screen is '${await leer('texto', 14, 20, 12)}', not '${visto}'`);
    await esperar(300);
    if ((await leer('texto', 14, 20, 12)) !== visto.padEnd(12, ' '))
      fallo(`${que}: the name on the screen is '${await leer('texto', 14, 20, 12)}', not '${visto}'`);
    await pagina.keyboard.press('Enter');
    await llegar('tecla', `${que}: the champions`, async () => (await leer('tamano')) === '640x480');
    if ((await ver()).foco) fallo(`${que}: the phone's keyboard stayed up after the name`);
    await foto(`movil-campeones-${que}.png`);
    await tocar();
    await llegar('otra', `${que}: the replay question`);
    await foto(`movil-otra-${que}.png`);
  };

  // ---- the first match; a composed name ---------------------------------------------
  await partida('first match');
  // "Peña" composed a letter at a time, as a phone's keyboard suggests it,
  // then committed.
  for (const parte of ['P', 'Pe', 'Peñ', 'Peña'])
    await cdp.send('Input.imeSetComposition', {text: parte, selectionStart: parte.length, selectionEnd: parte.length});
  await cdp.send('Input.insertText', {text: 'Peña'});
  await campeones('first match', 'Pe\xa4a');
  const tabla = Buffer.from(await leer('tabla'));
  if (!tabla.includes(Buffer.from('Pe\xf1a\0', 'latin1')) && !tabla.includes(Buffer.from('Pe\xa4a\0', 'latin1')))
    fallo(`the table holds no Peña:\n${tabla.toString('latin1')}`);
  paso('the lost lives and the verdict went on with taps; the composed name reached the game once, as Peña');

  // ---- Otra, the second match, Salir ------------------------------------------------------
  await responder('Otra');
  await partida('second match');
  // Typed with three mistakes, each taken back by a phone's Backspace in
  // another way: Android's (a keydown with no key, then the field's
  // deletion), a keyboard's whose deletion cannot be cancelled (it comes
  // again as the field's input), and a key Backspace.
  const BORRADOS = [
    async () => {
      const sin = {key: 'Unidentified', windowsVirtualKeyCode: 229};
      await cdp.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', ...sin, commands: ['deleteBackward']});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...sin});
    },
    () => pagina.evaluate(() => {
      const e = document.getElementById('entrada');
      e.dispatchEvent(new InputEvent('beforeinput', {inputType: 'deleteContentBackward', bubbles: true}));
      e.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward', bubbles: true}));
    }),
    () => pagina.keyboard.press('Backspace'),
  ];
  await cdp.send('Input.insertText', {text: 'Anxyz'});
  for (const borrar of BORRADOS) await borrar();
  await cdp.send('Input.insertText', {text: 'a'});
  await campeones('second match', 'Ana');
  await responder('Salir');
  if (!(await hasta(10, async () => (await ver()).fin !== null))) fallo('Salir did not end the run');
  const fin = (await ver()).fin;
  if (fin.estado !== 0) fallo(`Salir ended the run with ${JSON.stringify(fin)}`);
  paso('Otra played a second match, its name mended by three Backspaces of phones; Salir ended the run');
});
