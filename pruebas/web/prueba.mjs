// The web build in a real browser: headless Chromium, driven through the
// DevTools protocol, plays the page served from the build's folder as a
// player would. Everything is read off the page's canvas, which holds the
// emulated screen pixel for pixel:
//   - the sound question and the title's last screen are the window's goldens;
//   - the title melody's 30 notes, taken from the blocks the page scheduled;
//   - in a match the pointer steers the cannon to the column it is over, a
//     click fires, an aimed shot scores 15;
//   - the table is made as the reset utility makes it on the first visit,
//     written byte for byte as the window's file would be, kept across a
//     reload, emptied by the page's control;
//   - a read-me an older build left in the folder is replaced by this build's;
//   - the end of the run is told on the page; no error in the console.
//
// Usage: node prueba.mjs WEB_FOLDER VGA_TABLE   (the build's web/ folder and
// the generated fuente_vga.cpp, whose glyphs read the text off the screen)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {
  abrir, blanco, dorada, esperar, fallo, hasta, hexa, paso, probar, registro, TABLA_NUEVA,
} from './comun.mjs';

const AQUI = path.dirname(fileURLToPath(import.meta.url));
const TONOS = path.join(AQUI, '..', 'ventana', 'tonos.py');
const [carpetaWeb, tablaVga] = process.argv.slice(2);
if (!carpetaWeb || !tablaVga) {
  console.error('usage: node prueba.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}

// ---- the table's bytes ------------------------------------------------------------------

// After one match of ana's with 15 points: her record in place 9, the tail
// of the blank name behind her terminator.
const TABLA_ANA = Buffer.concat([
  ...Array(9).fill(blanco), registro(15, 'ana\0xxxxxxxx'), blanco,
]);

// ---- the run -------------------------------------------------------------------------------

const RITMO = 120;  // the game's passes a second at the default speed
const NOTAS = 'asddasddasdgfdssdffgfddfdssdsa';
const HZ = {a: 523, s: 587, d: 659, f: 698, g: 784};

const {servidor, perfil, navegador, pagina, errores, leer, tecla, cerrar} =
    await abrir(carpetaWeb, tablaVga);
await probar({errores, cerrar}, async () => {
  const cdp = await navegador.newCDPSession(pagina);
  const PREGUNTA = dorada('pregunta'), PRESEN_FINAL = dorada('presen_final');
  // The screens are compared while the game waits for a key: reading the
  // whole canvas holds the page's thread, which is the game's, for a while.
  const enEspera = () => pagina.evaluate(() => window.quimpo.esperando);
  const esPregunta = async () => (await enEspera()) && (await leer('diferencia', PREGUNTA)) === 0;

  // ---- the first visit: the sound question --------------------------------------------
  await pagina.goto(`${servidor.direccion}?grabar`);
  if (!(await hasta(10, esPregunta)))
    fallo(`the canvas never showed pregunta.png (${await leer('tamano')}, ` +
          `${await leer('diferencia', PREGUNTA)} pixels differ)`);
  const marcas = await pagina.evaluate(() => window.quimpo.marcas);
  const cargada = await pagina.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
  const pregunta = Math.max(marcas.primeraEspera, marcas.ultimaPintura);
  paso(`sound question as pregunta.png, ${pregunta.toFixed(0)} ms after the page opened` +
       ` (loaded at ${cargada.toFixed(0)} ms)`);
  if (!Buffer.from(await leer('tabla')).equals(TABLA_NUEVA))
    fallo(`the first visit's table is not the reset utility's:\n${hexa(await leer('tabla'))}`);
  // The picture: the largest 4:3 box in the frame, centred, black bars beside.
  const caja = await pagina.evaluate(() => {
    const m = document.getElementById('marco').getBoundingClientRect();
    const c = document.getElementById('pantalla').getBoundingClientRect();
    return {m: [m.left, m.top, m.width, m.height], c: [c.left, c.top, c.width, c.height]};
  });
  {
    const [mx, my, mw, mh] = caja.m, [cx, cy, cw, ch] = caja.c;
    const ancho = Math.min(mw, Math.floor(mh * 4 / 3));
    if (Math.abs(cw - ancho) > 1 || Math.abs(ch - Math.floor(ancho * 3 / 4)) > 1 ||
        Math.abs(cx - mx - (mw - cw) / 2) > 1 || Math.abs(cy - my - (mh - ch) / 2) > 1)
      fallo(`the picture is not the frame's centred 4:3 box: ${JSON.stringify(caja)}`);
  }
  // The screenshot control downloads the screen exactly.
  const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.click('#captura')]);
  const foto = path.join(perfil, 'captura.png');
  await descarga.saveAs(foto);
  const rgb = execFileSync('convert', [foto, '-depth', '8', 'rgb:-'], {maxBuffer: 1 << 24});
  if (rgb.toString('base64') !== PREGUNTA.base64 || !/^quimpo-\d{4}\.png$/.test(descarga.suggestedFilename()))
    fallo(`the screenshot ${descarga.suggestedFilename()} is not the screen as pregunta.png`);
  paso('the picture is a centred 4:3 box; the screenshot control gives pregunta.png exactly');

  // ---- sound on, the title and its melody -----------------------------------------------
  await pagina.keyboard.type('1');
  await tecla('Enter');
  const esTitulo = async () => (await enEspera()) && (await leer('diferencia', PRESEN_FINAL)) === 0;
  if (!(await hasta(30, esTitulo, 100)))
    fallo(`the title's last screen is not presen_final.png (${await leer('diferencia', PRESEN_FINAL)} differ)`);
  paso('title\'s last screen as presen_final.png');

  const bloques = await pagina.evaluate(
      () => window.quimpo.grabacion.map(([m, d, h]) => [m, Array.from(d), h]));
  if (bloques.length === 0) fallo('the page scheduled no sound');
  // The blocks follow each other on the audio clock without a gap unless the
  // page's thread was held up past the sound's 40 ms lead: the output ran
  // dry meanwhile, and the sound went on after it, late by the hold-up.
  // Before the melody or after it, that only moves it (on a busy machine the
  // title's drawing can hold the page up so, right before the first note).
  // Inside it, the player hears a pause: the host's fault, unless the
  // browser held the page up. A sleep while a tone sounds asks for 20 ms at
  // most and the blocks reach 40 ms ahead of a clock that moves in steps of
  // some 10 ms, so the clock runs dry by X ms only when the page's timer
  // before the block after the gap woke about X ms late or more; one that
  // woke less late than X - 2 ms is the host's fault. The blocks are put end
  // to end: the sound as the page made it.
  const despertares = await pagina.evaluate(() => window.quimpo.despertares);
  const ultimoAntes = (h) => {  // the last wake before host ms h
    let r = null;
    for (const d of despertares) if (d[1] <= h) r = d;
    return r;
  };
  const POR_MS = 48;  // the page's samples a ms (48 kHz)
  const huecos = [];  // [where in the sound, ms, how late the page's timer before it woke]
  let hecho = 0;      // samples of the sound before block k
  for (let k = 1; k < bloques.length; ++k) {
    const fin = bloques[k - 1][0] + bloques[k - 1][1].length;
    hecho += bloques[k - 1][1].length;
    if (bloques[k][0] > fin) {
      const d = ultimoAntes(bloques[k][2]);
      huecos.push([hecho, (bloques[k][0] - fin) / POR_MS, d ? d[1] - d[0] : 0]);
    }
  }
  const muestras = Int16Array.from(bloques.flatMap(([, d]) => d));
  const primerSonido = muestras.findIndex((v) => v !== 0);
  const ultimoSonido = muestras.findLastIndex((v) => v !== 0);
  const textoHueco = ([donde, ms, tarde]) =>
    `${ms.toFixed(1)} ms at ${(donde / POR_MS).toFixed(1)} ms (the timer before it ${tarde.toFixed(1)} ms late)`;
  const dentro = huecos.filter(([donde]) => donde > primerSonido && donde <= ultimoSonido);
  const delAnfitrion = dentro.filter(([, ms, tarde]) => tarde < ms - 2);
  if (delAnfitrion.length)
    fallo(`the sound ran dry inside the melody with the page on time: ${delAnfitrion.map(textoHueco).join(', ')}`);
  const secos = huecos.map(textoHueco);
  const crudo = path.join(perfil, 'sonido.raw');
  fs.writeFileSync(crudo, Buffer.from(muestras.buffer));
  const tonos = execFileSync('python3', [TONOS, crudo]).toString().trim().split('\n')
                    .filter(Boolean).map((l) => l.split(' ').map(Number));
  // What the game held, as the host received it: machine time, pitch and the
  // host's time of every change of the speaker.
  const cambios = await pagina.evaluate(() => window.quimpo.altavoz);
  const sostenidos = [];
  for (let k = 0; k + 1 < cambios.length; ++k)
    if (cambios[k][1] > 0)
      sostenidos.push({hz: cambios[k][1], desde: cambios[k][0], hasta: cambios[k + 1][0],
                       desdeH: cambios[k][2], hastaH: cambios[k + 1][2]});
  if (sostenidos.length !== NOTAS.length)
    fallo(`the game held ${sostenidos.length} tones, not ${NOTAS.length}`);
  // Its notes: the divisor's pitch, 150 ms each on the game's millisecond
  // clock. A note starts anywhere within a tick and ends at the first read of
  // the clock after its last tick, when the page's timer wakes the program
  // after it: none is shorter than 148 ms. A busy browser (its timers and
  // paints share the game's thread) wakes it late, and on a machine whose
  // cores are all busy every wake is late by a ms or more, so the game's own
  // timing is read off what it asked for: the page records when each of its
  // timers was due and when it woke the program. From a note's start to when
  // the timer that ended it was due, the median note asks for 150 ms to
  // within a ms; less that timer's lateness, none runs over 175 ms.
  const pedidos = [], tardes = [];
  sostenidos.forEach(({hz, desde, hasta: fin, desdeH, hastaH}, k) => {
    const quiero = 1193180 / Math.floor(1193180 / HZ[NOTAS[k]]);
    const largo = (fin - desde) / 1000;
    const d = ultimoAntes(hastaH / 1000);
    if (!d || d[0] * 1000 < desdeH) fallo(`note ${k}: no timer of the page ended it`);
    if (Math.abs(hz - quiero) > 0.01 || largo < 148 || largo - Math.max(0, d[1] - d[0]) > 175)
      fallo(`note ${k}: held at ${hz} Hz for ${largo} ms (the timer that ended it ` +
            `${(d[1] - d[0]).toFixed(1)} ms late), not ${quiero} Hz for 150 ms`);
    pedidos.push(d[0] - desdeH / 1000);
    tardes.push(hastaH / 1000 - d[0]);
  });
  const medianaDe = (l) => {
    const o = [...l].sort((a, b) => a - b);
    return (o[(o.length - 1) >> 1] + o[o.length >> 1]) / 2;
  };
  const largos = sostenidos.map((t) => (t.hasta - t.desde) / 1000);
  const mediana = medianaDe(pedidos);
  const lista = (l) => l.map((x) => x.toFixed(2)).join(' ');
  if (Math.abs(mediana - 150) > 1)
    fallo(`the median note asks for ${mediana.toFixed(2)} ms, not 150 ms (asked: ${lista(pedidos)}; ` +
          `held: ${lista(largos)})`);
  largos.sort((a, b) => a - b);
  // What the page scheduled plays what the game held. Two tones of one pitch
  // that follow each other at once (the speaker off and on again in one
  // port access) are taken as one on both sides: the scheduled sound may
  // show their seam or not.
  const juntar = (lista) => {
    const r = [];
    for (const t of lista) {
      const u = r[r.length - 1];
      if (u && Math.abs(u.hz - t.hz) < 1 && t.desde - u.hasta < 250) u.hasta = t.hasta;
      else r.push({...t});
    }
    return r;
  };
  const oidos = juntar(sostenidos);
  const sonados = juntar(tonos.map(([inicio, largo, hz]) => ({
    hz: hz, desde: inicio * 1000, hasta: (inicio + largo) * 1000,
  })));
  if (sonados.length !== oidos.length)
    fallo(`${sonados.length} tones scheduled for the ${oidos.length} held:\n` +
          `scheduled (start ms, length ms, Hz):\n${tonos.join('\n')}\n` +
          `held (machine ms, length ms, Hz):\n` +
          oidos.map((t) => [t.desde / 1000, (t.hasta - t.desde) / 1000, t.hz].join()).join('\n'));
  // Where one tone follows another with no silence, the sound shows the seam
  // only to within a period of the earlier one (the next starts its own
  // period there): each length is held to 2 ms and that period, and the
  // tones from the first to the last, seams and all, to 2 ms.
  sonados.forEach(({hz, desde, hasta: fin}, k) => {
    const largo = (fin - desde) / 1000, quiero = (oidos[k].hasta - oidos[k].desde) / 1000;
    const periodo = k > 0 ? 1000 / oidos[k - 1].hz : 0;
    if (Math.abs(hz - oidos[k].hz) > 1 || Math.abs(largo - quiero) > 2 + periodo + 1000 / oidos[k].hz)
      fallo(`tone ${k}: ${hz.toFixed(2)} Hz for ${largo.toFixed(2)} ms scheduled, ` +
            `${oidos[k].hz.toFixed(2)} Hz for ${quiero.toFixed(2)} ms held`);
  });
  const todo = (l) => (l[l.length - 1].hasta - l[0].desde) / 1000;
  if (Math.abs(todo(sonados) - todo(oidos)) > 2)
    fallo(`the melody lasts ${todo(sonados).toFixed(2)} ms scheduled, ${todo(oidos).toFixed(2)} ms held`);
  paso(`the melody's ${NOTAS.length} notes held and scheduled as ${sonados.length} tones: ` +
       `pitch within 1 Hz, the whole within 2 ms of the held (held: ${largos[0].toFixed(2)} to ` +
       `${largos[29].toFixed(2)} ms, median ${medianaDe(largos).toFixed(2)} ms; asked for: median ` +
       `${mediana.toFixed(2)} ms; ended after the timer was due: median ${medianaDe(tardes).toFixed(2)} ms)` +
       (secos.length ? `; the browser held the page up: ${secos.join(', ')}` : ''));

  // ---- the read-me, a match --------------------------------------------------------------
  await tecla('Space');
  if (!(await hasta(10, async () => (await leer('texto', 1, 1, 80)).includes('T I R O M E T R O'))))
    fallo('no read-me');
  paso('read-me listed');
  const apuntarA = async (i, fila = 300) => {
    const c = await leer('cliente', i, fila);
    await pagina.mouse.move(c.x, c.y);
  };
  await apuntarA(200);
  await tecla('Space');
  const esAviso = async () =>
    (await leer('tamano')) === '640x480' && (await leer('texto', 17, 15, 21)) === 'UNA VIDA MENOS COLEGA';
  const puntos = () => leer('texto', 6, 18, 3);
  if (!(await hasta(10, async () => (await leer('canon')) !== null))) fallo('no cannon on the screen');

  // The pointer over a column steers the cannon there.
  for (const i of [3, 150, 320, 500, 615]) {
    let visto = null;
    for (let intento = 0; intento < 3; ++intento) {
      await apuntarA(i);
      visto = await hasta(2, async () => {
        const c = await leer('canon');
        return c === i ? c : null;
      }, 20);
      if (visto !== null || !(await esAviso())) break;
      await tecla('Space');  // a life went meanwhile: the cannon waits with the game
    }
    if (visto !== i) fallo(`pointer over column ${i}: cannon at ${await leer('canon')}`);
  }
  paso('the cannon followed the pointer to columns 3, 150, 320, 500, 615');

  // Aim at the face from what the canvas shows, and fire until it is hit. The
  // missile leaves from y 459 and rises 4 pixels a pass; the hit box of a
  // target image at (x, y) takes missile places y + 3 to y + 32 and columns
  // x + 18 to x + 51.
  let disparos = 0;
  for (let intento = 0; intento < 20 && (await puntos()) !== '015'; ++intento) {
    if (await esAviso()) {
      await tecla('Space');
      await esperar(200);
      continue;
    }
    const a = await leer('cara');
    await esperar(200);
    const b = await leer('cara');
    if (!a || !b || a.y !== b.y || a.x === b.x) {
      await esperar(200);
      continue;
    }
    const v = (b.x - a.x) / (b.t - a.t) * 1000;  // pixels a second
    const d = v > 0 ? 1 : -1;
    const pasoCara = Math.max(1, Math.round(Math.abs(v) / RITMO));
    const k0 = Math.ceil((459 - b.y - 32) / 4), k1 = Math.floor((459 - b.y - 3) / 4);
    const centro = d > 0 ? (18 + 51 + pasoCara * (k1 - k0)) / 2 : (18 - pasoCara * (k1 - k0) + 51) / 2;
    const ahora = await pagina.evaluate(() => performance.now());
    const tf = ahora + 150;  // time to put the cannon in place
    const xf = b.x + v * (tf - b.t) / 1000;
    const c = Math.round(xf + d * pasoCara * k0 + centro);
    const fin = xf + d * pasoCara * k1;
    if (!(c - 12 >= 0 && c - 12 <= 615) || (d > 0 && fin > 600) || (d < 0 && fin < 3)) {
      await esperar(300);  // not in this sweep
      continue;
    }
    await apuntarA(c - 12);
    const falta = tf - (await pagina.evaluate(() => performance.now()));
    if (falta > 0) await esperar(falta);
    await pagina.mouse.down();
    await pagina.mouse.up();
    ++disparos;
    await esperar(200 + (k1 + 4) * 1000 / RITMO);
  }
  if ((await puntos()) !== '015') fallo(`no hit after ${disparos} shots: points ${await puntos()}`);
  paso(`a hit: points 015 after ${disparos} shots`);

  // Nobody plays on: the lives go, then the verdict and the name.
  const esVeredicto = async () => (await leer('texto', 16, 7, 38)) === 'ERES UN TORPE, NO VES TRES EN UN BURRO';
  const hastaElVeredicto = async (que) => {
    for (let k = 0; k < 4; ++k) {
      if (!(await hasta(60, async () => (await esAviso()) || (await esVeredicto()), 200)))
        fallo(`${que}: no notice of a lost life nor a verdict`);
      if (await esVeredicto()) return;
      await tecla('Space');
      await esperar(300);
    }
    fallo(`${que}: no verdict after three lives`);
  };
  // A name typed key by key (as a Spanish keyboard types ñ or ú: a key
  // whose key value is the character), read back off the screen in CP437.
  const CP437 = {'ñ': 0xa4, 'á': 0xa0, 'é': 0x82, 'í': 0xa1, 'ó': 0xa2, 'ú': 0xa3, '¡': 0xad};
  const nombre = async (quien) => {
    await tecla('Space');
    await esperar(500);
    for (const c of quien) {
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: c, text: c, unmodifiedText: c});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: c});
    }
    const visto = [...quien].map((c) => String.fromCharCode(CP437[c] || c.charCodeAt(0))).join('');
    if (!(await hasta(10, async () => (await leer('texto', 14, 20, visto.length)) === visto)))
      fallo(`the name ${quien} is not echoed`);
    paso(`the name ${quien} typed and echoed in CP437`);
    await tecla('Enter');
  };
  await hastaElVeredicto('first match');
  paso('verdict');
  await nombre('ana');
  if (!(await hasta(10, async () => Buffer.from(await leer('tabla')).equals(TABLA_ANA))))
    fallo(`the table after ana's 15 points is\n${hexa(await leer('tabla'))}\nnot\n${hexa(TABLA_ANA)}`);
  // The game keeps the table in the browser's storage before it goes on to
  // the champions list, which waits for a key.
  if (!(await hasta(10, enEspera))) fallo('no champions list after the name');
  paso('the table holds ana\'s 15 points, byte for byte');

  // ---- the table across a reload, and the page's control that empties it ------------
  await pagina.reload();
  if (!(await hasta(10, esPregunta))) fallo('after the reload no sound question');
  if (!Buffer.from(await leer('tabla')).equals(TABLA_ANA))
    fallo(`after the reload the table is\n${hexa(await leer('tabla'))}`);
  paso('after a reload the table is the same, byte for byte');
  await pagina.click('#vaciar');
  if (!(await hasta(5, async () => Buffer.from(await leer('tabla')).equals(TABLA_NUEVA))))
    fallo(`the page's control left the table\n${hexa(await leer('tabla'))}`);
  await hasta(5, () => pagina.evaluate(() => !window.quimpo.guardando));
  // A read-me that an older build left in the folder, kept in the browser's
  // storage: the next visit puts this build's in its place.
  await pagina.evaluate(() => new Promise((listo, falla) => {
    Module.FS.writeFile('/juego/leeme.doc', 'LEEME DE OTRA VERSION\r\n');
    Module.FS.syncfs(false, (e) => (e ? falla(e) : listo()));
  }));
  await pagina.reload();
  if (!(await hasta(10, esPregunta))) fallo('after the second reload no sound question');
  if (!Buffer.from(await leer('tabla')).equals(TABLA_NUEVA))
    fallo(`the emptied table did not last a reload:\n${hexa(await leer('tabla'))}`);
  paso('the page\'s control emptied the table as the reset utility does, and it lasted a reload');
  if (!(await pagina.evaluate(() => {
    const [a, b] = ['/juego/leeme.doc', '/datos/leeme.doc'].map((f) => Module.FS.readFile(f));
    return a.length === b.length && a.every((x, i) => x === b[i]);
  })))
    fallo('a read-me an older build left in the folder was not replaced by this build\'s');
  paso('a read-me an older build left is replaced by this build\'s at the next visit');

  // ---- the end of a run ------------------------------------------------------------------
  await pagina.keyboard.type('0');
  await tecla('Enter');
  if (!(await hasta(30, esTitulo, 100))) fallo('silent: the title\'s last screen is not presen_final.png');
  await tecla('Space');
  await hasta(10, async () => (await leer('texto', 1, 1, 80)).includes('T I R O M E T R O'));
  await tecla('Space');
  // A finger, and a click right after a jump: where it touches the cannon
  // goes, and the missile rises from there (the cannon's muzzle, 12 pixels
  // further on), not from where the cannon was. A life that goes meanwhile
  // gets its key.
  if (!(await hasta(10, async () => (await leer('canon')) !== null))) fallo('silent match: no cannon');
  const tiradas = () => leer('texto', 6, 52, 3);
  const disparo = async (que, i, hacer) => {
    if (await esAviso()) await tecla('Space');
    const antes = await leer('marcas'), tiros = await tiradas();
    await hacer(await leer('cliente', i, 300));
    const nuevas = await hasta(3, async () => {
      if (await esAviso()) await tecla('Space');
      const n = ((await leer('marcas')) || []).filter((x) => !antes.includes(x));
      return n.length ? n : null;
    }, 20);
    if (!nuevas || nuevas.join() !== String(i + 12) || (await leer('canon')) !== i)
      fallo(`${que} at column ${i}: the missile rose at ${nuevas ? nuevas.join(', ') : 'no column'}, ` +
            `not ${i + 12}; cannon at ${await leer('canon')}, shots ${tiros} then ${await tiradas()}`);
    paso(`${que} at column ${i}: the cannon went there and the missile rose at ${i + 12} ` +
         `(shots ${tiros} -> ${await tiradas()})`);
  };
  const tocar = (c) => pagina.touchscreen.tap(c.x, c.y);
  await disparo('a touch', 100, tocar);
  await disparo('a touch', 450, tocar);
  await disparo('a click right after a jump', 250, async (c) => {
    await pagina.mouse.move(c.x, c.y);
    await pagina.mouse.down();
    await pagina.mouse.up();
  });
  await hastaElVeredicto('silent match');
  await nombre('¡ñandú!');
  await esperar(500);
  await tecla('Space');
  if (!(await hasta(10, async () => (await leer('texto', 2, 9, 21)) === 'OTRA PARTIDITA: (S/N)', 200)))
    fallo('no replay question');
  await pagina.keyboard.type('n');
  const final = await hasta(10, () => pagina.evaluate(() => window.quimpo.fin));
  if (!final || final.estado !== 0) fallo(`the run did not end with status 0: ${JSON.stringify(final)}`);
  if (!(await pagina.isVisible('#final')) || (await pagina.isVisible('#pantalla')))
    fallo('the end of the run is not told on the page');
  paso('"n": the page says the game has ended and offers to start again');
});
