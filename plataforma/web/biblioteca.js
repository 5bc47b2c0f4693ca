// The browser host's calls into the page: each one hands its values to the
// page's side (pagina.js, as Module.pagina), which holds the canvas, the
// input queue and the audio context.
mergeInto(LibraryManager.library, {
  // Sleeps up to `ms` ms; the page wakes it sooner when input arrives.
  web_dormir: function(ms) {
    return Asyncify.handleSleep(function(despertar) {
      Module['pagina'].dormir(ms, despertar);
    });
  },
  // The next queued input: its kind (0 = none) and two values.
  web_evento: function(valores) {
    var e = Module['pagina'].evento();
    if (!e) return 0;
    HEAP32[valores >> 2] = e[1] | 0;
    HEAP32[(valores >> 2) + 1] = e[2] | 0;
    return e[0];
  },
  web_pintar: function(rgba, alto, x0, y0, x1, y1) {
    Module['pagina'].pintar(HEAPU8, rgba, alto, x0, y0, x1, y1);
  },
  web_captura: function(rgba, alto) {
    Module['pagina'].captura(HEAPU8, rgba, alto);
  },
  web_esperando: function(que) {
    Module['pagina'].esperando(que);
  },
  web_audio_muestra: function() {
    return Module['pagina'].muestraDeAudio();
  },
  web_audio_parar: function(parar) {
    Module['pagina'].pararAudio(parar !== 0);
  },
  web_sonido: function(muestras, n, muestra) {
    Module['pagina'].sonido(HEAP16.subarray(muestras >> 1, (muestras >> 1) + n), muestra);
  },
  web_altavoz: function(t, hz) {
    Module['pagina'].altavoz(t, hz);
  },
  web_guardar: function() {
    Module['pagina'].guardar();
  },
  web_rotulo: function(cual, n, glifos, ms) {
    Module['pagina'].rotulo(cual, HEAPU8.slice(glifos, glifos + 16 * n), ms);
  },
  web_pausa: function(si) {
    Module['pagina'].pausa(si !== 0);
  },
  web_volumen: function(efectivo, porCiento, silencio) {
    Module['pagina'].volumen(efectivo, porCiento, silencio !== 0);
  },
  // What the page kept: the level and the mute; 0 when it kept nothing.
  web_volumen_guardado: function(valores) {
    var v = Module['pagina'].volumenGuardado();
    if (!v) return 0;
    HEAP32[valores >> 2] = v[0] | 0;
    HEAP32[(valores >> 2) + 1] = v[1] ? 1 : 0;
    return 1;
  },
  // A file's sync (the disk's wait until a written file is kept) writes
  // the folder back into the browser's storage, and waits for it, boundedly
  // (the module's own sync can wait for good): EIO when it is not kept.
  fd_sync: function(fd) {
    return Asyncify.handleSleep(function(despertar) {
      Module['pagina'].guardar().then(function(bien) { despertar(bien ? 0 : 29); });
    });
  },
  web_tomar_carpeta: function() {
    return Asyncify.handleSleep(function(despertar) {
      Module['pagina'].tomarCarpeta().then(function(bien) { despertar(bien ? 1 : 0); });
    });
  },
  web_soltar_carpeta: function(bien) {
    return Asyncify.handleSleep(function(despertar) {
      Module['pagina'].soltarCarpeta(bien !== 0).then(function(hecho) { despertar(hecho ? 1 : 0); });
    });
  },
  // The recordings (grabaciones.js).
  web_grabacion: function(bytes, n, nueva) {
    Module['grabaciones'].grabacion(HEAPU8.slice(bytes, bytes + n), nueva !== 0);
  },
  web_empieza: function(reproduccion) {
    Module['grabaciones'].empieza(reproduccion !== 0);
  },
  web_partidas: function(puntos, n) {
    Module['grabaciones'].partidas(Array.from(HEAP32.subarray(puntos >> 2, (puntos >> 2) + n)));
  },
  web_reproduccion_fin: function(estado, texto) {
    Module['grabaciones'].fin(estado, UTF8ToString(texto));
  },
  web_pedida: function() {
    return Module['grabaciones'].pedida();
  },
  web_fin: function(estado, error) {
    Module['pagina'].fin(estado, UTF8ToString(error));
  },
});
