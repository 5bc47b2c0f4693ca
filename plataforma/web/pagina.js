// The page's side of the browser host: the canvas that shows the emulated
// screen (its pixels exactly, 640 x 480 or 640 x 400, stretched to 4:3 with
// black bars; the machine draws the text cursor and the mouse arrow into it),
// the queue of keys, pointer moves and buttons that the program takes
// at its sync points, the audio context, and the page's controls.
'use strict';

// The module (quimpo.js, loaded after this script) finds its settings here.
var Module = {
  print: (texto) => console.log(texto),
  printErr: (texto) => console.warn(texto),
  // A module that cannot start (a file of its own that did not load).
  onAbort: (motivo) => window.quimpoFallo && window.quimpoFallo(motivo),
};

(function() {
  const ANCHO = 640;
  // The kinds of queued input and the keys without a character (ENTRADAS,
  // ESPECIALES) come from claves.js, written from the browser host's headers.
  const {ESPECIAL, CARACTER, MOVER, PULSAR, SOLTAR, VACIAR, CAPTURA, CERRAR} = ENTRADAS;
  const TASA = 48000;

  const $ = (id) => document.getElementById(id);
  const marco = $('marco'), lienzo = $('pantalla'), capa = $('capa');
  const ctx = lienzo.getContext('2d', {alpha: false, desynchronized: true});
  // Over the screen, what the page draws itself (the pause, the volume).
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
  let capturas = 0;

  // What the tests and the figures read.
  const estado = {
    grabando: new URLSearchParams(location.search).has('grabar'),
    grabacion: [],  // [first sample, Int16Array, host ms] of every block handed over
    altavoz: [],    // [machine time in us, Hz, host time in us] of every change of the speaker
    despertares: [],  // [host ms a timed sleep was due, host ms it woke the program] of every one
    marcas: {primeraEspera: -1, ultimaPintura: -1, primeraTecla: -1},
    esperando: false,  // the program waits for a key
    espera: 0,  // what it waits for: 0 nothing, 1 a key, 2 a typed line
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
      capas();
      // In the graphics mode the game has its own cannon under the pointer.
      marco.classList.toggle('grafico', alto === 480);
    }
    if (!imagen || imagen.height !== alto || imagen.data.buffer !== heap.buffer ||
        imagen.data.byteOffset !== rgba)
      imagen = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, ANCHO * alto * 4), ANCHO, alto);
    ctx.putImageData(imagen, 0, 0, x0, y0, x1 - x0, y1 - y0);
    if (estado.marcas.primeraTecla < 0) estado.marcas.ultimaPintura = performance.now();
  }

  // The page's labels (mandos.js) over the picture; an empty layer is taken
  // away (the browser then has one picture less to put together a frame).
  function capas() {
    ctxCapa.clearRect(0, 0, capa.width, capa.height);
    const rotulos = Module.pagina.pintarRotulos || (() => false);
    capa.style.visibility = rotulos(null) ? 'visible' : 'hidden';
    rotulos(ctxCapa);
  }

  // A screenshot: the screen alone (no cursor, no arrow), as the host hands
  // it over, 640 x `alto` pixels of four bytes from `rgba`.
  function captura(heap, rgba, alto) {
    const c = document.createElement('canvas');
    c.width = ANCHO;
    c.height = alto;
    c.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(heap.buffer.slice(rgba, rgba + ANCHO * alto * 4)), ANCHO, alto), 0, 0);
    c.toBlob((png) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(png);
      a.download = 'quimpo-' + String(capturas++).padStart(4, '0') + '.png';
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  // ---- input ------------------------------------------------------------------------
  // A context made with no gesture (for a replay that started by itself) is
  // held by the browser until the player's first key or touch, which lets
  // it sound.
  let sinGesto = false;
  function empezarAudio(gesto = true) {
    if (audio) {
      if (gesto && sinGesto) audio.resume();
      sinGesto = sinGesto && !gesto;
      return;
    }
    const Contexto = window.AudioContext || window.webkitAudioContext;
    if (!Contexto) return;
    try {
      audio = new Contexto({sampleRate: TASA, latencyHint: 'interactive'});
    } catch (e) {
      audio = new Contexto();
    }
    const activada = navigator.userActivation && navigator.userActivation.hasBeenActive;
    sinGesto = !gesto && !activada;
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
    // Shift+Tab leaves the game for the page's controls, and Tab moves among
    // them; a plain Tab goes to the game (its line editor keeps tabs).
    if (e.key === 'Tab' && (e.shiftKey || (document.activeElement && document.activeElement.tagName === 'BUTTON')))
      return;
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
  // A composing keyboard (suggestions, accents, correction) rewrites the
  // word it composes at every step: only the final text is taken, once, when
  // the composition ends.
  let componiendo = false;
  function tomarEntrada() {
    if (componiendo) return;
    for (const c of entrada.value) poner(CARACTER, c.codePointAt(0), 0);
    entrada.value = '';
  }
  entrada.addEventListener('compositionstart', () => {
    componiendo = true;
  });
  entrada.addEventListener('compositionend', () => {
    componiendo = false;
    // The field's text is final only after the event's own input.
    setTimeout(tomarEntrada, 0);
  });
  // A phone's Backspace may come as no key at all (Android's keyboards send a
  // keydown without a key, then only the field's deletion): the deletion is
  // the game's Backspace. The field is kept empty, so its own deletion is
  // cancelled; where a keyboard's cannot be, the input that follows is the
  // same deletion, not another.
  let borrado = false;
  entrada.addEventListener('beforeinput', (e) => {
    if (e.inputType !== 'deleteContentBackward' || componiendo || e.isComposing) return;
    poner(ESPECIAL, ESPECIALES.Backspace, 0);
    borrado = true;
    setTimeout(() => {
      borrado = false;
    }, 0);
    e.preventDefault();
  });
  entrada.addEventListener('input', (e) => {
    if (e.isComposing || e.inputType === 'insertCompositionText') return;
    if (e.inputType === 'deleteContentBackward') {
      if (!borrado && !componiendo) poner(ESPECIAL, ESPECIALES.Backspace, 0);
      borrado = false;
    }
    tomarEntrada();
  });
  // What the page's own controls type (the phone's answers, a tap that goes on).
  estado.teclear = (texto) => {
    if (terminado) return;
    empezarAudio();
    for (const c of texto) {
      if (c === '\n') poner(ESPECIAL, ESPECIALES.Enter, 0);
      else poner(CARACTER, c.codePointAt(0), 0);
    }
  };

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
    // A touch while the game waits for typing brings up the phone's keyboard
    // (where the prompt takes typing: the field's input mode says so).
    if (e.pointerType === 'touch' && esperandoTecla && entrada.inputMode !== 'none') entrada.focus();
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
    fuente.connect(Module.pagina.salida ? Module.pagina.salida(audio) : audio.destination);
    fuente.start(muestra / TASA);
  }

  // ---- the page's controls ----------------------------------------------------------
  function pantallaCompleta() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (marco.requestFullscreen) marco.requestFullscreen();
  }
  $('completa').addEventListener('click', pantallaCompleta);
  // The screen exactly, as F12 takes it in the window: the host hands it
  // over (captura) when it next takes the queue.
  $('captura').addEventListener('click', () => poner(CAPTURA, 0, 0));
  // The player's own run empties the table (as the reset utility does). A
  // replay plays on a table of its own and, like a run that has ended, takes
  // no such request: the control is off then, and says why.
  const vaciar = $('vaciar');
  vaciar.addEventListener('click', () => {
    if (confirm('¿Vaciar la tabla de campeones? Se borran todos los nombres y puntos.'))
      poner(VACIAR, 0, 0);
  });
  function sinVaciar(porque) {
    vaciar.disabled = true;
    vaciar.title = porque;
  }
  // Starting again is a new run, also on a page opened to replay a link.
  $('otra').addEventListener('click', () => {
    const resto = location.search.slice(1).split('&').filter((p) => p && p.split('=')[0] !== 'reproducir');
    const nueva = location.pathname + (resto.length ? '?' + resto.join('&') : '');
    if (nueva === location.pathname + location.search) location.reload();
    else location.replace(nueva);
  });
  // A control leaves the keyboard to the game once it has done its part.
  for (const b of document.querySelectorAll('nav button'))
    b.addEventListener('click', () => b.blur());

  // What the program waits for: 0 nothing, 1 a key, 2 a typed line (the
  // phone's answers and keyboard follow it, movil.js).
  function esperando(que) {
    const si = que !== 0;
    esperandoTecla = si;
    estado.esperando = si;
    estado.espera = que;
    if (si && estado.marcas.primeraEspera < 0) estado.marcas.primeraEspera = performance.now();
    document.dispatchEvent(new CustomEvent('quimpo-espera', {detail: que}));
  }

  function fin(codigo, error) {
    terminado = true;
    if (!vaciar.disabled) sinVaciar('La partida ha terminado: la tabla se vacía al volver a empezar.');
    // A run ended in the middle of a wait (a replay chosen at a question)
    // leaves no question behind: no answers, no keyboard.
    if (estado.espera !== 0) esperando(0);
    estado.fin = {estado: codigo, error: error};
    if (error) console.error('quimpo: ' + error);
    if (audio) audio.close();
    // An ended program waits for nothing (a run ended at a prompt, for a
    // replay, leaves none of the prompt's answers on the page).
    Module.pagina.esperando(0);
    document.body.classList.add('terminado');
    $('otra').focus();
    document.dispatchEvent(new CustomEvent('quimpo-fin', {detail: estado.fin}));
  }

  Module.pagina = {
    dormir: dormir,
    evento: () => cola.shift(),
    pintar: pintar,
    captura: captura,
    esperando: esperando,
    muestraDeAudio: muestraDeAudio,
    pararAudio: pararAudio,
    sonido: sonido,
    altavoz: (t, hz) => {
      if (estado.grabando) estado.altavoz.push([t, hz, performance.now() * 1000]);
    },
    fin: fin,
    // For the page's other scripts: the input queue, and the overlays drawn again.
    poner: poner,
    repintarCapas: capas,
    // Another run takes the page (a replay): what the last one left goes.
    empieza: () => {
      terminado = false;
      sinVaciar('Durante una reproducción no se vacía la tabla de campeones.');
      if (estado.espera !== 0) esperando(0);
      estado.fin = null;
      cola.length = 0;
      document.body.classList.remove('terminado');
      if (audio && audio.state === 'closed') audio = null;
      empezarAudio(false);
      document.dispatchEvent(new CustomEvent('quimpo-empieza'));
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
