// The page's own keys and controls in headless Chromium:
//   - Pause or F10 in the title's melody: the machine's time stops (no change
//     of the speaker, the screen still), the sound handed over falls silent,
//     "PAUSA" is on the overlay canvas and not in the screen's pixels; after
//     it the melody goes on, every note as long as the game held it;
//   - F7-F10 and Pause never reach the game (a screen that waits for a key
//     stays), the volume's steps and labels as the window's, on the page's
//     gain; Enter or Space on a focused control is the control's;
//   - the page out of focus (the protocol's focus emulation off) or hidden
//     pauses the match, and it goes on when the page is back;
//   - the volume is kept across a reload;
//   - two fingers: the first steers and fires, the second goes nowhere;
//   - the phone's keyboard is let go once the match runs.
//
// Usage: node prueba_pausa.mjs WEB_FOLDER VGA_TABLE
import {abrir, dorada, esperar, fallo, hasta, paso, probar} from './comun.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
if (!carpetaWeb || !tablaVga) {
  console.error('usage: node prueba_pausa.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}

const {servidor, navegador, pagina, errores, leer, tecla, cerrar} = await abrir(carpetaWeb, tablaVga);
await probar({errores, cerrar}, async () => {
  const cdp = await navegador.newCDPSession(pagina);
  const PREGUNTA = dorada('pregunta'), PRESEN_FINAL = dorada('presen_final');
  const q = (f, ...a) => pagina.evaluate(([f, a]) => {
    const e = window.quimpo;
    return {
      pausa: () => e.pausa,
      volumen: () => ({...e.volumen, ganancia: e.ganancia()}),
      altavoz: () => e.altavoz.length,
      bloques: () => e.grabacion.map(([m, d]) => [m, d.some((s) => s !== 0)]),
      esperando: () => e.esperando,
    }[f](...a);
  }, [f, a]);
  // A fingerprint of the screen's canvas.
  const huella = () => pagina.evaluate(() => {
    const c = document.getElementById('pantalla');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let h = 0;
    for (let i = 0; i < d.length; i += 4) h = (Math.imul(h, 31) + d[i] + d[i + 1] * 7 + d[i + 2] * 13) | 0;
    return h;
  });
  // The overlay's label boxes: blue and white pixels in its middle and in its
  // top right corner.
  const rotulos = () => pagina.evaluate(() => {
    const c = document.getElementById('capa');
    if (getComputedStyle(c).visibility === 'hidden') return {centro: false, esquina: false};
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const hay = (x0, y0, x1, y1) => {
      let azul = 0, blanco = 0;
      for (let y = y0; y < y1; ++y)
        for (let x = x0; x < x1; ++x) {
          const i = 4 * (y * c.width + x);
          if (d[i + 3] !== 255) continue;
          if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0xaa) ++azul;
          if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) ++blanco;
        }
      return azul > 100 && blanco > 50;
    };
    const m = c.height >> 1;
    return {centro: hay(240, m - 30, 400, m + 30), esquina: hay(400, 0, 640, 60)};
  });
  const enEspera = () => q('esperando');
  const esTitulo = async () => (await enEspera()) && (await leer('diferencia', PRESEN_FINAL)) === 0;

  // ---- a pause in the title's melody ---------------------------------------------------
  await pagina.goto(`${servidor.direccion}?grabar`);
  if (!(await hasta(10, async () => (await enEspera()) && (await leer('diferencia', PREGUNTA)) === 0)))
    fallo('no sound question');
  await pagina.keyboard.type('1');
  await tecla('Enter');
  if (!(await hasta(10, async () => (await q('altavoz')) >= 10, 10))) fallo('no melody');
  await tecla('F10');
  if (!(await hasta(2, () => q('pausa')))) fallo('F10 did not pause');
  await esperar(400);  // the last blocks before the pause play out
  const [cambios, pantalla, bloques] = [await q('altavoz'), await huella(), (await q('bloques')).length];
  await esperar(1500);
  const enPausa = (await q('bloques')).slice(bloques);
  if ((await q('altavoz')) !== cambios) fallo('the speaker changed in a pause: machine time went on');
  if ((await huella()) !== pantalla) fallo('the screen changed in a pause');
  if (enPausa.some(([, sonido]) => sonido)) fallo('the page handed over sound in a pause');
  if (!(await rotulos()).centro) fallo('no PAUSA over the picture');
  await pagina.click('#captura');  // the screenshot is the screen alone (it must not resume)
  if ((await huella()) !== pantalla || !(await q('pausa'))) fallo('the screenshot control ended the pause');
  paso(`F10 in the melody: machine time still, ${enPausa.length} silent blocks in 1.5 s, ` +
       'PAUSA on the overlay, the screen unchanged');
  await tecla('F10');
  if (!(await hasta(2, async () => !(await q('pausa'))))) fallo('F10 did not end the pause');
  if ((await rotulos()).centro) fallo('PAUSA stayed after the pause');
  if (!(await hasta(30, esTitulo, 100))) fallo('after the pause the title never ended');
  const tonos = await pagina.evaluate(() => {
    const a = window.quimpo.altavoz, r = [];
    for (let k = 0; k + 1 < a.length; ++k) if (a[k][1] > 0) r.push((a[k + 1][0] - a[k][0]) / 1000);
    return r;
  });
  // Each note asked for 150 ms of the game's clock (a busy machine's late
  // timers hold one a little longer): the pause of 1.9 s inside one is not
  // on the machine's clock.
  if (tonos.length !== 30 || tonos.some((ms) => ms < 148 || ms > 1000))
    fallo(`after a pause the melody's notes are ${tonos.map((x) => x.toFixed(0)).join(' ')} ms`);
  const tras = (await q('bloques')).slice(bloques + enPausa.length);
  if (!tras.some(([, sonido]) => sonido)) fallo('no sound after the pause');
  paso('F10 again: the melody went on, its 30 notes 150 ms each on the machine\'s clock');

  // ---- the page's keys at a screen that waits for a key -----------------------------------
  // Each key, what it leaves: [level, muted, label in the corner, paused].
  const CASOS = [
    ['F7', 90, false, true, false], ['F8', 100, false, true, false], ['F8', 100, false, true, false],
    ['F9', 100, true, true, false], ['F9', 100, false, true, false], ['F9', 100, true, true, false],
    ['F7', 90, false, true, false],  // a volume key unmutes
    ['F10', 90, false, true, true], ['F10', 90, false, true, false],
    ['Pause', 90, false, true, true], ['Pause', 90, false, true, false],
  ];
  for (const [k, nivel, mudo, esquina, pausa] of CASOS) {
    await tecla(k);
    const bien = await hasta(2, async () => {
      const v = await q('volumen');
      return v.porCiento === nivel && v.silencio === mudo && Math.abs(v.ganancia - (mudo ? 0 : nivel / 100)) < 1e-6 &&
          (await q('pausa')) === pausa && (await rotulos()).esquina === esquina &&
          (await rotulos()).centro === pausa;
    });
    if (!bien)
      fallo(`${k}: volume ${JSON.stringify(await q('volumen'))}, paused ${await q('pausa')}, ` +
            `labels ${JSON.stringify(await rotulos())}; not ${nivel} % ${mudo ? 'muted ' : ''}` +
            `${pausa ? 'paused' : ''}`);
  }
  if (!(await esTitulo())) fallo('a key of the page reached the game: the title went on');
  if (!(await hasta(3, async () => !(await rotulos()).esquina))) fallo('the volume\'s label stays');
  paso(`${CASOS.map((c) => c[0]).join(' ')}: the window's steps and labels on the page's gain; ` +
       'the title still waits for its key');
  // A focused control takes Enter, Space and the slider's arrows.
  await pagina.focus('#pausa');
  await tecla('Enter');
  if (!(await hasta(2, () => q('pausa')))) fallo('Enter on the pause button did not pause');
  await pagina.focus('#pausa');  // a control lets go of the focus once it did its part
  await tecla('Space');
  if (!(await hasta(2, async () => !(await q('pausa'))))) fallo('Space on the pause button did not go on');
  await pagina.focus('#volumen');
  await tecla('ArrowLeft');
  await tecla('ArrowLeft');
  if (!(await hasta(2, async () => (await q('volumen')).porCiento === 70)))
    fallo(`arrows on the volume slider: ${JSON.stringify(await q('volumen'))}`);
  await pagina.focus('#silencio');
  await tecla('Enter');
  if (!(await hasta(2, async () => (await q('volumen')).silencio))) fallo('Enter on the mute button');
  if (!(await esTitulo())) fallo('Enter or Space on a control reached the game');
  await pagina.evaluate(() => document.activeElement.blur());
  paso('Enter and Space on a focused button, the arrows on the slider: the control\'s, not the game\'s');

  // ---- out of focus, hidden: the match waits ------------------------------------------------
  // A touch at the title's wait is a key; it brings up no phone keyboard
  // (the hidden field asks for one only at a typed prompt).
  const centro = await leer('cliente', 320, 200);
  await pagina.touchscreen.tap(centro.x, centro.y);
  await esperar(300);
  if (await pagina.evaluate(() => document.activeElement.id === 'entrada' &&
                                  document.activeElement.inputMode !== 'none'))
    fallo('a touch at a key wait brought up the phone\'s keyboard');
  if (!(await hasta(10, async () => (await leer('texto', 1, 1, 80)).includes('T I R O M E T R O'))))
    fallo('the touch at the title did not go on to the read-me');
  await tecla('Space');
  if (!(await hasta(10, async () => (await leer('canon')) !== null))) fallo('no match');
  if (!(await hasta(3, () => pagina.evaluate(() => document.activeElement.id !== 'entrada'))))
    fallo('the hidden text field keeps the focus in the match');
  paso('a touch at a key wait asks for no keyboard; the text field does not hold the focus in the match');
  const seMueve = async () => {
    const a = await leer('cara');
    await esperar(300);
    const b = await leer('cara');
    return a && b && a.x !== b.x;
  };
  const quieto = async (que) => {
    if (!(await hasta(2, () => q('pausa')))) fallo(`${que}: no pause`);
    await esperar(200);
    const h = await huella();
    await esperar(2000);
    if ((await huella()) !== h) fallo(`${que}: the match went on`);
  };
  if (!(await hasta(10, seMueve))) fallo('the face does not cross the screen');
  // Another page takes the browser's focus; this one, no longer told it has
  // the focus whatever happens, loses it.
  const otra = await navegador.newPage();
  await cdp.send('Emulation.setFocusEmulationEnabled', {enabled: false});
  await quieto('the page out of focus');
  await otra.close();
  await cdp.send('Emulation.setFocusEmulationEnabled', {enabled: true});
  await pagina.bringToFront();
  if (!(await hasta(3, async () => !(await q('pausa'))))) fallo('back in focus, the pause stays');
  if (!(await hasta(5, seMueve))) fallo('back in focus, the face does not move');
  paso('out of focus the match stood still for 2 s; back in focus it went on');
  // Hidden, the page is told so as the browser tells it (its visibility and
  // the event): headless Chromium never hides a page itself. Another tab in
  // front, a minimised window, a frozen and resumed page all leave it
  // visible, with no event, and the protocol has no visibility override.
  const oculta = (si) => pagina.evaluate((si) => {
    Object.defineProperty(document, 'hidden', {value: si, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: si ? 'hidden' : 'visible', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, si);
  await oculta(true);
  await quieto('the page hidden');
  await oculta(false);
  if (!(await hasta(3, async () => !(await q('pausa'))))) fallo('shown again, the pause stays');
  paso('hidden the match stood still for 2 s; shown again it went on');
  // The mouse moved in a pause: the cannon goes there once the match goes on.
  {
    if ((await leer('texto', 17, 15, 21)) === 'UNA VIDA MENOS COLEGA') await tecla('Space');
    await tecla('F10');
    if (!(await hasta(2, () => q('pausa')))) fallo('F10 in the match did not pause');
    const antes = await leer('canon');
    const c = await leer('cliente', antes > 300 ? 150 : 450, 300);
    await pagina.mouse.move(c.x, c.y);
    await esperar(500);
    if ((await leer('canon')) !== antes) fallo('the cannon moved in a pause');
    await tecla('F10');
    const ahora = await hasta(3, async () => ((await leer('canon')) === (antes > 300 ? 150 : 450)));
    if (!ahora) fallo(`after the pause the cannon stays at ${await leer('canon')}, not under the pointer`);
    paso('the mouse moved in a pause: the cannon stayed, and went under it after the pause');
  }

  // ---- two fingers ----------------------------------------------------------------------------
  const esAviso = async () => (await leer('texto', 17, 15, 21)) === 'UNA VIDA MENOS COLEGA';
  const dedos = (tipo, puntos) =>
    cdp.send('Input.dispatchTouchEvent', {type: tipo, touchPoints: puntos.map(([id, c]) => ({id, x: c.x, y: c.y}))});
  const nuevas = async (antes) => hasta(3, async () => {
    const n = ((await leer('marcas')) || []).filter((x) => !antes.includes(x));
    return n.length ? n : null;
  }, 20);
  let bien = false;
  for (let intento = 0; intento < 3 && !bien; ++intento) {
    if (await esAviso()) await tecla('Space');
    const a = await leer('cliente', 100, 300), b = await leer('cliente', 450, 300);
    const c = await leer('cliente', 300, 300);
    const antes = await leer('marcas');
    await dedos('touchStart', [[1, a]]);
    const primera = await nuevas(antes);
    await dedos('touchStart', [[1, a], [2, b]]);
    await esperar(300);
    const segunda = ((await leer('marcas')) || []).filter((x) => !antes.includes(x) && x !== 112);
    const donde = await leer('canon');
    await dedos('touchMove', [[1, a], [2, c]]);
    await esperar(300);
    const trasMover = await leer('canon');
    await dedos('touchEnd', [[1, a]]);
    await dedos('touchMove', [[1, c]]);
    const sigue = await hasta(2, async () => (await leer('canon')) === 300, 20);
    await dedos('touchEnd', []);
    if (await esAviso()) continue;  // a life went meanwhile: again
    if (!primera || primera.join() !== '112' || segunda.length || donde !== 100 || trasMover !== 100 || !sigue)
      fallo(`two fingers: first missile at ${primera}, then ${segunda.join(', ') || 'none'}; cannon at ` +
            `${donde}, ${trasMover} after the second finger moved; follows the first: ${!!sigue}`);
    bien = true;
  }
  if (!bien) fallo('two fingers: a life went at every try');
  paso('two fingers: the first steered and fired at 112, the second moved nothing and fired nothing');

  // ---- the volume across a reload ---------------------------------------------------------------
  await pagina.reload();
  if (!(await hasta(10, async () => (await enEspera()) && (await leer('diferencia', PREGUNTA)) === 0)))
    fallo('after the reload no sound question');
  await pagina.keyboard.type('1');  // sound on: the melody goes through the gain
  await tecla('Enter');
  const kept = await hasta(5, async () => {
    const v = await q('volumen');
    return v.porCiento === 70 && v.silencio && v.ganancia === 0 ? v : null;
  });
  const deslizador = await pagina.inputValue('#volumen');
  if (!kept || deslizador !== '70') fallo(`after a reload: ${JSON.stringify(await q('volumen'))}, slider ${deslizador}`);
  paso('after a reload: 70 %, muted, on the gain and the slider');
});
