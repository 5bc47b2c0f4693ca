// The game's folder in the browser's storage (IndexedDB, through the
// module's IDBFS): loaded before the program starts, written back after the
// program writes it, and shared by every tab of the page.
//
// Each tab holds a copy of the folder in memory and writes all of it back,
// so a champion is put in under a lock that the tabs share (a Web Lock): the
// folder is loaded again from the storage inside it, the game reads the table
// again and writes its champion, and the folder is written back before the
// lock is let go. Whatever another tab wrote before is then in the table.
//
// No wait on the storage is without an end: the browser may never answer
// (a write over the quota leaves the module's sync waiting for good), so
// the disk's sync of a file (biblioteca.js) is this page's bounded write-back. Once
// the storage has failed (blocked, full, cleared while the page runs), the
// page says so in one line, the game's writes of its table fail as a disk's
// do (the champions screen says the score could not be kept), and the game
// goes on in its copy.
'use strict';

(function() {
  const CARPETA = '/juego';
  const CERROJO = 'quimpo-carpeta';
  // The bounds of the waits, in ms: the first load (the browser may open
  // its storage slowly on a first visit), a later load or write, the lock.
  const CARGA_MS = 10000, SINCRONIA_MS = 4000, CERROJO_MS = 8000;

  const estado = window.quimpo;
  estado.almacen = null;  // why the storage cannot keep the folder; null while it can

  let linea = null;
  function averiado(porque) {
    if (estado.almacen) return;
    estado.almacen = porque;
    console.warn('quimpo: el almacenamiento del navegador ha fallado (' + porque + ')');
    if (!linea) {
      linea = document.createElement('p');
      linea.id = 'almacen';
      linea.setAttribute('role', 'status');
      linea.textContent = 'Este navegador no puede guardar la tabla de campeones: ' +
          'los campeones no se conservarán al cerrar la página.';
      const cabecera = document.querySelector('header');
      (cabecera || document.body).appendChild(linea);
      window.dispatchEvent(new Event('resize'));  // the picture makes room for it
    }
  }

  // A database cleared while the page runs is closed by the browser under
  // the module: the folder can no longer be kept. A write the browser
  // refuses (over the quota) aborts its transaction, which the module's
  // sync never hears of: the sync under way ends there, failed.
  const vigiladas = new WeakSet();
  let abortada = null;  // ends the sync under way
  function vigilar() {
    const db = Module.IDBFS && Module.IDBFS.dbs[CARPETA];
    if (!db || vigiladas.has(db)) return;
    vigiladas.add(db);
    db.addEventListener('close', () => averiado('borrado'));
    const transaccion = db.transaction.bind(db);
    db.transaction = function() {
      const t = transaccion.apply(null, arguments);
      t.addEventListener('abort', () => {
        if (abortada) abortada(String(t.error || 'abortada'));
      });
      return t;
    };
  }

  // The module's sync of the folder (`cargar`: from the storage into the
  // copy; else the other way), at most `ms` long: true when it ended well.
  function sincronizar(cargar, ms) {
    return new Promise((listo) => {
      let hecho = false;
      const acabar = (bien, porque) => {
        if (hecho) return;
        hecho = true;
        abortada = null;
        clearTimeout(plazo);
        if (!bien) averiado(porque);
        listo(bien);
      };
      const plazo = setTimeout(() => acabar(false, 'sin respuesta'), ms);
      abortada = (porque) => acabar(false, porque);
      try {
        vigilar();
        const montaje = Module.FS.lookupPath(CARPETA).node.mount;
        Module.IDBFS.syncfs(montaje, cargar, (error) => {
          vigilar();
          acabar(!error && !estado.almacen, error ? String(error) : estado.almacen);
        });
      } catch (e) {
        acabar(false, String(e));
      }
    });
  }

  // One write-back at a time; one asked for meanwhile follows it.
  let cola = Promise.resolve(true);
  function guardar() {
    if (estado.almacen) return Promise.resolve(false);
    estado.guardando = true;
    const esta = cola.then(() => (estado.almacen ? false : sincronizar(false, SINCRONIA_MS)));
    cola = esta;
    esta.then(() => {
      if (cola === esta) estado.guardando = false;
    });
    return esta;
  }

  // The lock the tabs share, held until soltarCarpeta; null when it could
  // not be had in time. A browser without Web Locks has the page alone.
  let soltar = null;
  function cerrojo() {
    if (!navigator.locks) return Promise.resolve(() => {});
    return new Promise((tengo) => {
      const control = new AbortController();
      const plazo = setTimeout(() => control.abort(), CERROJO_MS);
      navigator.locks.request(CERROJO, {signal: control.signal}, () => {
        clearTimeout(plazo);
        return new Promise((dejar) => tengo(dejar));
      }).catch(() => tengo(null));
    });
  }

  async function tomarCarpeta() {
    if (estado.almacen) return false;
    soltar = await cerrojo();
    if (!soltar) return false;
    await cola;  // a write-back of this tab under way ends first
    return sincronizar(true, SINCRONIA_MS);
  }

  async function soltarCarpeta(bien) {
    let hecho = false;
    try {
      if (bien && !estado.almacen) hecho = await guardar();
    } finally {
      if (soltar) soltar();
      soltar = null;
    }
    return hecho;
  }

  // Before the program starts (previo.js waits for this).
  function cargarCarpeta() {
    return sincronizar(true, CARGA_MS);
  }

  Object.assign(Module.pagina, {
    guardar: guardar,
    tomarCarpeta: tomarCarpeta,
    soltarCarpeta: soltarCarpeta,
    cargarCarpeta: cargarCarpeta,
  });
})();
