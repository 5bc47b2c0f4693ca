// Before the program starts: the game's folder /juego lives in the browser's
// IndexedDB. It is mounted and loaded with what an earlier visit left there;
// the program waits for that, for a bounded time. Without IndexedDB (a
// private window that refuses it, site data blocked) the folder lasts as long
// as the page.
//
// The browser's storage is opened at once, while the module's code is still
// on its way and being compiled, and kept for the folder's load: the first
// open of a visit can take the browser tens of ms.
Promise.resolve().then(function() {
  IDBFS.getDB('/juego', function() {});
});
Module['preRun'] = (Module['preRun'] || []).concat(function() {
  FS.mkdir('/juego');
  FS.mount(IDBFS, {}, '/juego');
  addRunDependency('carpeta');
  // Bounded: when the storage fails, the folder lasts as long as the page
  // (almacen.js says so on the page).
  Module['pagina'].cargarCarpeta().then(function() {
    removeRunDependency('carpeta');
  });
});
