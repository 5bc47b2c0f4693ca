// The page's side of the browser host: the canvas that shows the emulated
// screen (its pixels exactly, 640 x 480 or 640 x 400, stretched to 4:3 with
// black bars), a second canvas over it for the text cursor and the mouse
// arrow, the queue of keys, pointer moves and buttons that the program takes
// at its sync points, the audio context, and the page's controls.
'use strict';

// The module (quimpo.js, loaded after this script) finds its settings here.
var Module = {
  print: (texto) => console.log(texto),
  printErr: (texto) => console.warn(texto),
};

(function() {
  const ANCHO = 640;
  // The kinds of queued input (anfitrion_web.cpp uses the same numbers).
  const ESPECIAL = 1, CARACTER = 2, MOVER = 3, PULSAR = 4, SOLTAR = 5, VACIAR = 6, CERRAR = 7;
  // The keys without a character, by the number of the machine's Especial.
  // F5, F11 and F12 stay the browser's (reload, full screen, its tools).
  const ESPECIALES = {
    Enter: 0, Escape: 1, Backspace: 2, Tab: 3,
    F1: 4, F2: 5, F3: 6, F4: 7, F6: 9, F7: 10, F8: 11, F9: 12, F10: 13,
    ArrowUp: 16, ArrowDown: 17, ArrowLeft: 18, ArrowRight: 19,
    Home: 20, End: 21, PageUp: 22, PageDown: 23, Insert: 24, Delete: 25,
  };
  // The mouse driver's arrow: B black outline, W white, blank transparent;
  // the hot spot is the top left corner.
  const FLECHA = [
    'B', 'BB', 'BWB', 'BWWB', 'BWWWB', 'BWWWWB', 'BWWWWWB', 'BWWWWWWB', 'BWWWWWWWB',
    'BWWWWWWWWB', 'BWWWWWBBBBB', 'BWWBWWB', 'BWB BWWB', 'BB  BWWB', 'B    BWWB',
    '     BWWB', '      BB',
  ];
  // The text cursor: scan lines 13 and 14 of a 16-line cell.
  const CURSOR_LINEA = 13, CURSOR_LINEAS = 2;
  const TASA = 48000;

  const $ = (id) => document.getElementById(id);
  const marco = $('marco'), lienzo = $('pantalla'), capa = $('capa');
  const ctx = lienzo.getContext('2d', {alpha: false, desynchronized: true});
  const ctxCapa = capa.getContext('2d');
  const entrada = $('entrada');

  const cola = [];
  let despertar = null;  // the program's sleep, while it sleeps
  let temporizador = 0;
  let debido = 0;  // when the sleep's timer is due
  let esperandoTecla = false;
  let terminado = false;
  let audio = null;
  let ultimoBloqueMudo = true;
  let guardando = false, guardarOtraVez = false;
  let capturas = 0;

  // What the tests and the figures read.
  const estado = {
    grabando: new URLSearchParams(location.search).has('grabar'),
    grabacion: [],  // [first sample, Int16Array, host ms] of every block handed over
    altavoz: [],    // [machine time in us, Hz, host time in us] of every change of the speaker
    despertares: [],  // [host ms a timed sleep was due, host ms it woke the program] of every one
    marcas: {primeraEspera: -1, ultimaPintura: -1, primeraTecla: -1},
    esperando: false,  // the program waits for a key
    guardando: false,  // the folder is being written back to the browser's storage
    fin: null,
  };
  window.quimpo = estado;

  // ---- the program's sleeps ---------------------------------------------------
  // Every turn of the page's event loop costs the browser a task of its own,
  // so a sleep takes as few as it can. A sleep of 4 ms or more is one timer.
  // A shorter one cannot be a timer set inside a timer (browsers hold those
  // back to 4 ms after a few in a row): its timer's end is passed on through
  // a message, and a bare yield is the message alone.
  const canal = new MessageChannel();
  function seguir() {
    temporizador = 0;
    if (estado.grabando && debido > 0) estado.despertares.push([debido, performance.now()]);
    debido = 0;
    const d = despertar;
    despertar = null;
    if (d) d();
  }
  canal.port1.onmessage = seguir;
  const mensaje = () => canal.port2.postMessage(0);
  function dormir(ms, d) {
    despertar = d;
    if (cola.length > 0 || ms <= 0) return mensaje();
    debido = performance.now() + ms;
    temporizador = setTimeout(ms >= 4 ? seguir : () => {
      temporizador = 0;
      mensaje();
    }, ms);
  }
  function avisar() {
    if (despertar && temporizador) {
      clearTimeout(temporizador);
      temporizador = 0;
      canal.port2.postMessage(0);
    }
  }
  function poner(tipo, a, b) {
    cola.push([tipo, a, b]);
    avisar();
  }

  // ---- the picture --------------------------------------------------------------
  function colocar() {
    // The largest 4:3 box inside the frame, centred.
    const w = marco.clientWidth, h = marco.clientHeight;
    let cw = w, ch = Math.floor(w * 3 / 4);
    if (ch > h) {
      ch = h;
      cw = Math.floor(h * 4 / 3);
    }
    for (const c of [lienzo, capa]) {
      c.style.width = cw + 'px';
      c.style.height = ch + 'px';
      c.style.left = Math.floor((w - cw) / 2) + 'px';
      c.style.top = Math.floor((h - ch) / 2) + 'px';
    }
  }
  window.addEventListener('resize', colocar);
  document.addEventListener('fullscreenchange', colocar);

  // The whole screen as the module's memory holds it, over which each
  // changed rectangle is copied onto the canvas.
  let imagen = null;
  function pintar(heap, rgba, alto, x0, y0, x1, y1) {
    if (lienzo.height !== alto) {
      lienzo.height = alto;
      capa.height = alto;
      // In the graphics mode the game has its own cannon under the pointer.
      marco.classList.toggle('grafico', alto === 480);
    }
    if (!imagen || imagen.height !== alto || imagen.data.buffer !== heap.buffer ||
        imagen.data.byteOffset !== rgba)
      imagen = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, ANCHO * alto * 4), ANCHO, alto);
    ctx.putImageData(imagen, 0, 0, x0, y0, x1 - x0, y1 - y0);
    if (estado.marcas.primeraTecla < 0) estado.marcas.ultimaPintura = performance.now();
  }

  function hex(color) {
    return '#' + (0x1000000 + color).toString(16).slice(1);
  }
  function capas(cursor, fila, columna, color, flecha, x, y) {
    ctxCapa.clearRect(0, 0, capa.width, capa.height);
    // An empty layer is taken away: the browser then has one picture less to
    // put together at every frame.
    capa.style.visibility = cursor || flecha ? 'visible' : 'hidden';
    if (cursor) {
      ctxCapa.fillStyle = hex(color);
      ctxCapa.fillRect(columna * 8, fila * 16 + CURSOR_LINEA, 8, CURSOR_LINEAS);
    }
    if (flecha) {
      FLECHA.forEach((linea, dy) => {
        for (let dx = 0; dx < linea.length; ++dx) {
          if (linea[dx] === ' ') continue;
          ctxCapa.fillStyle = linea[dx] === 'B' ? '#000' : '#fff';
          ctxCapa.fillRect(x + dx, y + dy, 1, 1);
        }
      });
    }
  }

  // ---- input ------------------------------------------------------------------------
  function empezarAudio() {
    if (audio) return;
    const Contexto = window.AudioContext || window.webkitAudioContext;
    if (!Contexto) return;
    try {
      audio = new Contexto({sampleRate: TASA, latencyHint: 'interactive'});
    } catch (e) {
      audio = new Contexto();
    }
    audio.resume();
  }

  function tecla(e) {
    if (terminado || e.isComposing) return;
    empezarAudio();
    if (e.key === 'Enter' && e.altKey) {
      pantallaCompleta();
      e.preventDefault();
      return;
    }
    const letras = [...e.key];
    const orden = e.ctrlKey && !e.altKey || e.metaKey;  // a browser shortcut
    if (letras.length === 1 && !orden) {
      poner(CARACTER, e.key.codePointAt(0), 0);
    } else if (e.key in ESPECIALES && !orden) {
      poner(ESPECIAL, ESPECIALES[e.key], 0);
    } else {
      return;
    }
    if (estado.marcas.primeraTecla < 0) estado.marcas.primeraTecla = performance.now();
    e.preventDefault();
  }
  document.addEventListener('keydown', tecla);
  // A phone's keyboard types into the hidden field: its text is taken as keys.
  entrada.addEventListener('input', () => {
    for (const c of entrada.value) poner(CARACTER, c.codePointAt(0), 0);
    entrada.value = '';
  });

  function mover(e) {
    const r = lienzo.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    const x = Math.floor((e.clientX - r.left) * ANCHO / r.width);
    const y = Math.floor((e.clientY - r.top) * lienzo.height / r.height);
    poner(MOVER, x, y);
  }
  const BOTONES = [0, 2, 1];  // the browser's left, middle, right: the machine's 0, 2, 1
  window.addEventListener('pointermove', (e) => {
    if (!terminado) mover(e);
  });
  marco.addEventListener('pointerdown', (e) => {
    if (terminado) return;
    empezarAudio();
    mover(e);
    if (e.button >= 0 && e.button < 3) poner(PULSAR, BOTONES[e.button], 0);
    // A touch while the game waits for typing brings up the phone's keyboard.
    if (e.pointerType === 'touch' && esperandoTecla) entrada.focus();
    e.preventDefault();
  });
  window.addEventListener('pointerup', (e) => {
    if (!terminado && e.button >= 0 && e.button < 3) poner(SOLTAR, BOTONES[e.button], 0);
  });
  window.addEventListener('pointercancel', () => poner(SOLTAR, 0, 0));
  marco.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- sound ----------------------------------------------------------------------------
  function muestraDeAudio() {
    if (!audio || audio.state !== 'running' || audio.sampleRate !== TASA) return -1;
    return audio.currentTime * TASA;
  }
  // In a long silence the audio context is suspended (its clock stands
  // still, and its threads rest); the next tone resumes it.
  function pararAudio(parar) {
    if (!audio || audio.state === 'closed') return;
    if (parar && audio.state === 'running') audio.suspend();
    else if (!parar && audio.state === 'suspended') audio.resume();
  }
  function sonido(muestras, muestra) {
    if (estado.grabando) estado.grabacion.push([muestra, Int16Array.from(muestras), performance.now()]);
    const mudo = muestras.every((s) => s === 0);
    if (mudo && ultimoBloqueMudo) return;
    ultimoBloqueMudo = mudo;
    const b = audio.createBuffer(1, muestras.length, TASA);
    const canal0 = b.getChannelData(0);
    for (let i = 0; i < muestras.length; ++i) canal0[i] = muestras[i] / 32768;
    const fuente = audio.createBufferSource();
    fuente.buffer = b;
    fuente.connect(audio.destination);
    fuente.start(muestra / TASA);
  }

  // ---- files ------------------------------------------------------------------------------
  function guardar() {
    // One write-back at a time; one asked for meanwhile follows it.
    if (guardando) {
      guardarOtraVez = true;
      return;
    }
    guardando = true;
    estado.guardando = true;
    Module.FS.syncfs(false, (error) => {
      if (error) console.warn('quimpo: no se pudo guardar la tabla:', error);
      guardando = false;
      estado.guardando = guardarOtraVez;
      if (guardarOtraVez) {
        guardarOtraVez = false;
        guardar();
      }
    });
  }

  // ---- the page's controls ----------------------------------------------------------
  function pantallaCompleta() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (marco.requestFullscreen) marco.requestFullscreen();
  }
  $('completa').addEventListener('click', pantallaCompleta);
  $('captura').addEventListener('click', () => {
    // The screen exactly, as F12 takes it in the window.
    lienzo.toBlob((png) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(png);
      a.download = 'quimpo-' + String(capturas++).padStart(4, '0') + '.png';
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  });
  $('vaciar').addEventListener('click', () => {
    if (confirm('¿Vaciar la tabla de campeones? Se borran todos los nombres y puntos.'))
      poner(VACIAR, 0, 0);
  });
  $('otra').addEventListener('click', () => location.reload());
  // A control leaves the keyboard to the game once it has done its part.
  for (const b of document.querySelectorAll('nav button'))
    b.addEventListener('click', () => b.blur());

  function fin(codigo, error) {
    terminado = true;
    estado.fin = {estado: codigo, error: error};
    if (error) console.error('quimpo: ' + error);
    if (audio) audio.close();
    document.body.classList.add('terminado');
    $('otra').focus();
  }

  Module.pagina = {
    dormir: dormir,
    evento: () => cola.shift(),
    pintar: pintar,
    capas: capas,
    esperando: (si) => {
      esperandoTecla = si;
      estado.esperando = si;
      if (si && estado.marcas.primeraEspera < 0) estado.marcas.primeraEspera = performance.now();
    },
    muestraDeAudio: muestraDeAudio,
    pararAudio: pararAudio,
    sonido: sonido,
    altavoz: (t, hz) => {
      if (estado.grabando) estado.altavoz.push([t, hz, performance.now() * 1000]);
    },
    guardar: guardar,
    fin: fin,
    // Another run takes the page (a replay): what the last one left goes.
    empieza: () => {
      terminado = false;
      estado.fin = null;
      cola.length = 0;
      document.body.classList.remove('terminado');
      if (audio && audio.state === 'closed') audio = null;
      empezarAudio();
    },
    // Ends the run, as the window's close button does; once it has ended,
    // wakes the program that waits for the next one.
    cerrar: () => {
      if (!terminado) return poner(CERRAR, 0, 0);
      if (despertar) {
        clearTimeout(temporizador);
        temporizador = 0;
        mensaje();
      }
    },
  };
  colocar();
})();
