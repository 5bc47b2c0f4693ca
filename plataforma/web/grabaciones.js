// The page's recordings: the last run's recording (its chunks as the program
// writes them, a valid recording at any moment) offered as a download, and a
// recording chosen by the player (the picker, or a file dropped on the page)
// replayed in place of the run, with how it ended said on the page.
'use strict';

(function() {
  const $ = (id) => document.getElementById(id);
  const aviso = $('aviso-grabacion');
  const estado = window.quimpo;

  let trozos = [];       // the last run's recording
  let pedida = null;     // the chosen recording and its speed, until the program takes it
  let nombre = '';       // the file being replayed

  // What the tests read.
  estado.partidas = null;       // each match's final score, at the end of a run
  estado.reproduccion = null;   // a replay: {estado, texto, partidas} once it ended
  estado.rechazada = null;      // why the last file chosen was refused at once
  estado.bytesGrabacion = async () => new Uint8Array(await new Blob(trozos).arrayBuffer());

  function decir(texto) {
    aviso.textContent = texto;
  }

  // The browser lets a page sound only from the player's first key or touch:
  // a replay that starts before any (one a link names) says so, until then.
  const SONIDO = ' El sonido empieza con la primera tecla o el primer toque.';
  const sinGesto = () => navigator.userActivation && !navigator.userActivation.hasBeenActive;
  const gesto = () => {
    if (aviso.textContent.endsWith(SONIDO)) aviso.textContent = aviso.textContent.slice(0, -SONIDO.length);
  };
  document.addEventListener('keydown', gesto, {once: true});
  document.addEventListener('pointerdown', gesto, {once: true});

  Module.grabaciones = {
    grabacion: (bytes, nueva) => {
      if (nueva) trozos = [];
      trozos.push(bytes);
    },
    empieza: (reproduccion) => {
      estado.reproduccion = null;
      estado.partidas = null;
      Module.pagina.empieza();
      if (reproduccion) decir('Reproduciendo ' + nombre + '…' + (sinGesto() ? SONIDO : ''));
    },
    partidas: (lista) => {
      estado.partidas = lista;
    },
    fin: (codigo, texto) => {
      estado.reproduccion = {estado: codigo, texto: texto, partidas: estado.partidas};
      const linea = codigo === 2 ? 'No se puede reproducir ' + nombre + ': ' + texto :
                                   'Reproducción de ' + nombre + ' terminada: ' + texto + '.';
      decir(linea);
      Module.pagina.fin(codigo, '');
      $('final').querySelector('p').textContent = linea;
    },
    // The recording the player chose, put where the program reads it; its
    // speed, or -1 when none is waiting.
    pedida: () => {
      if (!pedida) return -1;
      Module.FS.writeFile('/reproduccion.qgr', pedida.bytes);
      const ritmo = pedida.ritmo;
      pedida = null;
      return ritmo;
    },
    // For the page's other scripts (a recording fetched from a link).
    reproducir: reproducir,
  };

  $('descargar').addEventListener('click', () => {
    $('descargar').blur();
    if (trozos.length === 0) return decir('Todavía no hay ninguna grabación.');
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob(trozos, {type: 'application/octet-stream'}));
    a.download = 'ultima.qgr';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });

  // The module's memory and its program exist once the program has waited
  // for the first time (or ended): a recording that comes before, while the
  // module is still on its way, waits for it.
  const enMarcha = new Promise((listo) => {
    const mirar = () => {
      if (estado.marcas.primeraEspera < 0 && !estado.fin) return setTimeout(mirar, 100);
      listo();
    };
    mirar();
  });

  async function reproducir(archivo) {
    if (!archivo) return;
    await enMarcha;
    const bytes = new Uint8Array(await archivo.arrayBuffer());
    // A file that is no recording is refused before the run on the page is
    // ended for it.
    if (Module._web_comprobar) {
      Module.FS.writeFile('/reproduccion.qgr', bytes);
      const porque = Module.UTF8ToString(Module._web_comprobar());
      if (porque) {
        estado.rechazada = porque;
        return decir('No se puede reproducir ' + archivo.name + ': ' + porque);
      }
    }
    nombre = archivo.name;
    pedida = {bytes: bytes, ritmo: Number($('velocidad').value) || 100};
    decir('Reproduciendo ' + nombre + '…');
    // The run on the page ends (as a closed window) and the replay takes it.
    Module.pagina.cerrar();
  }
  $('reproducir').addEventListener('change', (e) => {
    const archivo = e.target.files[0];
    e.target.value = '';
    e.target.blur();
    reproducir(archivo);
  });
  document.addEventListener('dragover', (e) => {
    if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) e.preventDefault();
  });
  document.addEventListener('drop', (e) => {
    const archivo = e.dataTransfer && e.dataTransfer.files[0];
    if (!archivo) return;
    e.preventDefault();
    reproducir(archivo);
  });
})();
