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
  web_capas: function(cursor, fila, columna, color, flecha, x, y) {
    Module['pagina'].capas(cursor !== 0, fila, columna, color >>> 0, flecha !== 0, x, y);
  },
  web_esperando: function(si) {
    Module['pagina'].esperando(si !== 0);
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
