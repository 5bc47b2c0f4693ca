// Recordings in the page, against the native program's:
//   - a run in the page records itself: a whole match, to the replay
//     question's "n"; the download control gives its bytes as ultima.qgr;
//   - the download replays in the page to its end, at 4x, with the run's
//     scores and its status, on a folder of its own: the player's table stays
//     as it is (the page's control to empty it is off while the replay
//     runs), the replay's is the one the run left;
//   - the native program replays the page's recording headless with the same
//     scores and table;
//   - a recording made natively (the bench's recorder), dropped on the page,
//     replays there as the native program replays it;
//   - a file that is no recording, chosen during a run, is refused with the
//     reader's reason and the run goes on;
//   - damaged recordings: a turned byte is refused with the reader's reason,
//     and a turned byte of the recorded table (its CRC made good) parts from
//     the recording where the native replay says, with the same words.
//
// Usage: node prueba_grabaciones.mjs WEB_FOLDER VGA_TABLE, with QUIMPO_NATIVO
// naming the native sub-build (its quimpo and pruebas/grabar_partidas).
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {abrir, dorada, fallo, hasta, hexa, jugarPartida, paso, probar, registro, TABLA_NUEVA} from './comun.mjs';

const [carpetaWeb, tablaVga] = process.argv.slice(2);
const NATIVO = process.env.QUIMPO_NATIVO;
if (!carpetaWeb || !tablaVga || !NATIVO) {
  console.error('usage: QUIMPO_NATIVO=NATIVE_BUILD node prueba_grabaciones.mjs WEB_FOLDER VGA_TABLE');
  process.exit(2);
}
const QUIMPO = path.join(NATIVO, 'quimpo'), GRABADOR = path.join(NATIVO, 'pruebas', 'grabar_partidas');
for (const f of [QUIMPO, GRABADOR]) if (!fs.existsSync(f)) {
  console.error(`no ${f}: build the browser build with BUILD_TESTING on`);
  process.exit(2);
}

// A folder with the game's data files as the page packs them, where the
// recordings go (a native replay takes the data files beside its recording).
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quimpo-grabaciones-'));
for (const f of ['leeme.doc', 'tmsrmn.fon'])
  fs.copyFileSync(path.join(carpetaWeb, '..', 'datos', f), path.join(tmp, f));

// The native headless replay: its scores, table, status and error line.
function nativa(archivo) {
  const r = spawnSync(QUIMPO, ['--reproducir', archivo, '--sin-ventana'], {encoding: 'utf8'});
  const partidas = [...r.stdout.matchAll(/^partida \d+: (-?\d+) puntos$/gm)].map((m) => Number(m[1]));
  const tabla = (r.stdout.match(/^tabla de campeones: (.*)$/m) || [])[1];
  return {estado: r.status, partidas, tabla, error: r.stderr.trim().replace(/^quimpo: /, '')};
}

const CRC = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (b) => {
  let c = 0xffffffff;
  for (const x of b) c = CRC[(c ^ x) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

const {servidor, pagina, errores, leer, tecla, cerrar} = await abrir(carpetaWeb, tablaVga);
await probar({errores, cerrar}, async () => {
  const enEspera = () => pagina.evaluate(() => window.quimpo.esperando);
  const PREGUNTA = dorada('pregunta');
  // The sound question, waiting for its key. Its cursor blinks (16 frames lit,
  // 16 dark) and the golden is one of the two: the screen is read until it
  // shows that one, never once only.
  const esPregunta = async () => (await enEspera()) && (await leer('diferencia', PREGUNTA)) === 0;

  // Replays `bytes` (as the file `nombre`) through the page's file picker at
  // `ritmo` percent; what the page says at its end.
  // `soltar`: the file is dropped on the picture instead.
  const reproducir = async (nombre, bytes, ritmo = 400, soltar = false) => {
    await pagina.selectOption('#velocidad', String(ritmo));
    await pagina.evaluate(() => {
      window.quimpo.reproduccion = window.quimpo.rechazada = null;
    });
    if (soltar) {
      await pagina.evaluate(([nombre, b]) => {
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(b)], nombre));
        const marco = document.getElementById('marco');
        for (const tipo of ['dragenter', 'dragover', 'drop'])
          marco.dispatchEvent(new DragEvent(tipo, {dataTransfer: dt, bubbles: true, cancelable: true}));
      }, [nombre, [...bytes]]);
    } else {
      await pagina.setInputFiles('#reproducir', {name: nombre, mimeType: 'application/octet-stream', buffer: bytes});
    }
    // A file that is no recording is refused at once; a replay says its end.
    const r = await hasta(240, () => pagina.evaluate(() => {
      const q = window.quimpo;
      return q.rechazada ? {estado: 2, texto: q.rechazada, partidas: []} : q.reproduccion;
    }), 200);
    if (!r) fallo(`the replay of ${nombre} never ended: "${await pagina.textContent('#aviso-grabacion')}"`);
    r.aviso = await pagina.textContent('#aviso-grabacion');
    return r;
  };

  // ---- a run in the page records itself --------------------------------------------------
  await pagina.goto(servidor.direccion);
  if (!(await hasta(10, esPregunta)))
    fallo('no sound question');
  // A file that is no recording, chosen while the game waits: refused with
  // the reader's reason, and the run goes on.
  // (The question's cursor blinks: the screen is the golden one half the time.)
  const roto = await reproducir('roto.qgr', Buffer.from('hola'));
  if (roto.estado !== 2 || roto.texto !== 'no es una grabación (no empieza como una)' ||
      !roto.aviso.startsWith('No se puede reproducir roto.qgr: ') ||
      (await pagina.evaluate(() => window.quimpo.fin)) || !(await hasta(10, esPregunta)))
    fallo(`a bad file during a run: ${JSON.stringify(roto)}, the run ${
        JSON.stringify(await pagina.evaluate(() => window.quimpo.fin))}`);
  paso(`a bad file during a run is refused and the run goes on: "${roto.aviso}"`);
  const {partidas} = await jugarPartida({pagina, leer, tecla});
  const tablaRun = Buffer.from(await leer('tabla'));
  const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.click('#descargar')]);
  const grabada = path.join(tmp, 'pagina.qgr');
  await descarga.saveAs(grabada);
  const bytes = fs.readFileSync(grabada);
  const enPagina = Buffer.from(await pagina.evaluate(async () => Array.from(await window.quimpo.bytesGrabacion())));
  if (descarga.suggestedFilename() !== 'ultima.qgr' || !bytes.equals(enPagina) || bytes.length < 100)
    fallo(`the download ${descarga.suggestedFilename()} (${bytes.length} bytes) is not the run's recording ` +
          `(${enPagina.length} bytes)`);
  paso(`a run in the page: scores ${JSON.stringify(partidas)}, status 0, recorded; the download is ` +
       `ultima.qgr, ${bytes.length} bytes`);

  // ---- the download replays in the page, on a folder of its own -------------------------------
  const OTRA = Buffer.concat([registro(99, 'zoe\0xxxxxxxx'), ...Array(10).fill(registro(0, 'xxxxxxxxxxxx'))]);
  await pagina.evaluate((b) => Module.FS.writeFile('/juego/marcador.dat', new Uint8Array(b)), [...OTRA]);
  // While the replay runs, the control that empties the player's table is
  // off (the replay plays on a table of its own), and says why.
  const vaciar = pagina.waitForFunction(() => {
    const q = window.quimpo, b = document.getElementById('vaciar');
    return q.fin === null && q.reproduccion === null && {apagado: b.disabled, porque: b.title};
  }, null, {polling: 20, timeout: 240000});
  const r = await reproducir('pagina.qgr', bytes);
  const durante = await (await vaciar).jsonValue();
  if (!durante.apagado || !durante.porque.includes('reproducción'))
    fallo(`during a replay the page's control to empty the table is ${JSON.stringify(durante)}`);
  if (r.estado !== 0 || JSON.stringify(r.partidas) !== JSON.stringify(partidas) ||
      r.texto !== 'la reproducción ha seguido la grabación hasta su final' || !r.aviso.includes('terminada'))
    fallo(`the page's replay of its own recording: ${JSON.stringify(r)}, the run's scores ${JSON.stringify(partidas)}`);
  const tablas = await pagina.evaluate(() => ['/juego/marcador.dat', '/reproduccion/marcador.dat'].map(
      (f) => Array.from(Module.FS.readFile(f))));
  if (!Buffer.from(tablas[0]).equals(OTRA)) fallo(`the replay touched the player's table:\n${hexa(tablas[0])}`);
  if (!Buffer.from(tablas[1]).equals(tablaRun))
    fallo(`the replay's table is\n${hexa(tablas[1])}\nnot the run's\n${hexa(tablaRun)}`);
  if (!(await pagina.isVisible('#final')) || !(await pagina.textContent('#final')).includes('terminada'))
    fallo('the end of the replay is not told on the page');
  await pagina.screenshot({path: path.join(tmp, 'fin.png')});
  paso(`the page replays its recording to the end at 4x: scores ${JSON.stringify(r.partidas)}, status 0, ` +
       `the run's table in its own folder, the player's untouched, the control to empty it off; "${r.aviso}"`);

  // ---- the page's recording replays natively --------------------------------------------------
  const n = nativa(grabada);
  if (n.estado !== 0 || JSON.stringify(n.partidas) !== JSON.stringify(partidas) ||
      n.tabla !== [...tablaRun].map((x) => x.toString(16).padStart(2, '0')).join(' '))
    fallo(`the native replay of the page's recording: ${JSON.stringify(n)}`);
  paso(`the native program replays the page's recording: scores ${JSON.stringify(n.partidas)}, the table, status 0`);

  // ---- a native recording replays in the page -------------------------------------------------
  const banco = path.join(tmp, 'banco.qgr');
  execFileSync(GRABADOR, [banco, '1', '7', '0', tmp]);
  const nb = nativa(banco);
  const rb = await reproducir('banco.qgr', fs.readFileSync(banco), 400, true);
  if (nb.error !== '' || rb.estado !== nb.estado || JSON.stringify(rb.partidas) !== JSON.stringify(nb.partidas) ||
      rb.texto !== 'la reproducción ha seguido la grabación hasta su final')
    fallo(`a native recording: the page ${JSON.stringify(rb)}, the native replay ${JSON.stringify(nb)}`);
  paso(`a recording made natively, dropped on the page, replays there as natively: scores ${JSON.stringify(rb.partidas)}, ` +
       `status ${rb.estado}`);

  // ---- a recording chosen while a run plays: the run ends, the replay takes its place ----------
  await pagina.goto(servidor.direccion);
  if (!(await hasta(10, esPregunta)))
    fallo('no sound question on the new visit');
  const rm = await reproducir('banco.qgr', fs.readFileSync(banco));
  if (rm.estado !== nb.estado || JSON.stringify(rm.partidas) !== JSON.stringify(nb.partidas) ||
      rm.texto !== 'la reproducción ha seguido la grabación hasta su final')
    fallo(`a recording chosen at the sound question: the page ${JSON.stringify(rm)}, natively ${JSON.stringify(nb)}`);
  // The question of the run it ended is gone: no answers offered (the page
  // has a touch screen), nothing waited for.
  const pregunta = await pagina.evaluate(() => ({
    respuestas: !document.getElementById('respuestas').hidden, espera: window.quimpo.espera,
  }));
  if (pregunta.respuestas || pregunta.espera !== 0)
    fallo(`the sound question the replay ended is still there: ${JSON.stringify(pregunta)}`);
  paso(`a recording chosen at the sound question ends the run and replays as natively: scores ${
      JSON.stringify(rm.partidas)}; the question's answers gone`);

  // ---- damaged recordings ------------------------------------------------------------------------
  // The header chunk starts at byte 6: type, length, payload, CRC. Its
  // payload ends with the recorded table (242 bytes): the first champion's
  // points (a 16-bit number) are its first 2 bytes, shown on the champions
  // screen.
  const cabecera = bytes.readUInt32LE(7);
  const casos = [
    ['a turned byte', (b) => {
      b[Math.floor(b.length / 2)] ^= 0x20;
    }],
    ['a turned byte of the recorded table (256 points more), its CRC made good', (b) => {
      b[11 + cabecera - 242 + 1] ^= 0x01;
      b.writeUInt32LE(crc32(b.subarray(6, 11 + cabecera)), 11 + cabecera);
    }],
  ];
  for (const [que, turnar] of casos) {
    const b = Buffer.from(bytes);
    turnar(b);
    const archivo = path.join(tmp, 'turnada.qgr');
    fs.writeFileSync(archivo, b);
    const nt = nativa(archivo);
    const rt = await reproducir('turnada.qgr', b);
    // The window names the file by its path, the page by the name chosen.
    const dicho = rt.estado === 2 ? `${archivo}: ${rt.texto}` : rt.texto;
    if (nt.estado === 0 || rt.estado !== nt.estado || dicho !== nt.error || !rt.aviso.includes(rt.texto))
      fallo(`${que}: the page ${JSON.stringify(rt)}, the native replay ${JSON.stringify(nt)}`);
    paso(`${que}: status ${rt.estado} as natively, "${rt.aviso}"`);
  }
}, async (estado) => {
  if (estado === 0) fs.rmSync(tmp, {recursive: true, force: true});
  else console.error(`files kept in ${tmp}`);
});
