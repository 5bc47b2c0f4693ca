// The page's own keys and controls, as the window has them: Pause or F10
// pauses (and the page pauses itself while it is hidden or out of focus), F7
// and F8 step the volume, F9 mutes; a pause button and a volume control do
// the same by pointer or touch. The host in the module does what they ask
// (the machine's time, the sound's steps and labels) and tells the page what
// to show: "PAUSA" and the volume's label over the picture, on the overlay
// canvas, never in the screen's pixels. The volume is kept in the browser.
//
// Also kept from the game: Enter and Space on a focused control of the page
// (the control's), and the fingers after the first on the picture (the first
// finger steers the cannon).
'use strict';

(function() {
  const {PAUSA, VOLUMEN} = ENTRADAS;  // the kinds of queued input (claves.js)
  const CLAVE = 'quimpo.ajustes';  // the page's settings in localStorage
  const $ = (id) => document.getElementById(id);
  const pagina = Module.pagina, estado = window.quimpo;
  const poner = pagina.poner;
  const entrada = $('entrada'), marco = $('marco');
  const control = {pausa: $('pausa'), volumen: $('volumen'), silencio: $('silencio')};

  estado.pausa = false;
  estado.volumen = {efectivo: 100, porCiento: 100, silencio: false};

  // ---- the keys -----------------------------------------------------------------
  // The keys the page keeps, and what each asks of the host. Held down, only
  // the volume steps repeat.
  const PROPIAS = {
    Pause: [PAUSA, 0, false], F10: [PAUSA, 0, false],
    F7: [VOLUMEN, 0, true], F8: [VOLUMEN, 1, true], F9: [VOLUMEN, 2, false],
  };
  // The keys a focused control of the page takes for itself.
  function deControl(e) {
    const c = document.activeElement;
    if (!c || c === entrada || c === document.body) return false;
    if (c.tagName === 'BUTTON') return e.key === 'Enter' || e.key === ' ';
    if (c.tagName === 'INPUT' && c.type === 'range')
      return /^(Arrow(Up|Down|Left|Right)|Home|End|PageUp|PageDown)$/.test(e.key);
    return false;
  }
  // Before the page's listener that hands keys to the game.
  window.addEventListener('keydown', (e) => {
    if (estado.fin || e.isComposing) return;
    if (deControl(e)) {
      e.stopPropagation();  // its default action stays
      return;
    }
    const propia = PROPIAS[e.key];
    if (!propia || e.ctrlKey || e.altKey || e.metaKey) return;
    e.stopPropagation();
    e.preventDefault();
    if (!e.repeat || propia[2]) poner(propia[0], propia[1], 0);
  }, true);

  // ---- the pause by the page's state -----------------------------------------------
  const fuera = () => poner(PAUSA, 1, 0);
  const dentro = () => poner(PAUSA, 2, 0);
  document.addEventListener('visibilitychange', () => (document.hidden ? fuera() : dentro()));
  window.addEventListener('blur', fuera);
  window.addEventListener('focus', () => {
    if (!document.hidden) dentro();
  });
  if (document.hidden) fuera();  // opened in a tab behind others

  // ---- the controls -----------------------------------------------------------------
  control.pausa.addEventListener('click', () => poner(PAUSA, 0, 0));
  control.silencio.addEventListener('click', () => poner(VOLUMEN, 2, 0));
  control.volumen.addEventListener('input', () => poner(VOLUMEN, 3, Number(control.volumen.value)));
  // Let go by the pointer, the slider leaves the keyboard to the game.
  control.volumen.addEventListener('pointerup', () => control.volumen.blur());

  // ---- the fingers ------------------------------------------------------------------
  // The finger that touched the picture first steers and fires until it is
  // lifted; the others go nowhere.
  let dedo = null;
  const ajeno = (e) => e.pointerType === 'touch' && e.pointerId !== dedo;
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') return;
    if (dedo === null && marco.contains(e.target)) dedo = e.pointerId;
    else if (ajeno(e) && marco.contains(e.target)) {
      e.stopPropagation();
      e.preventDefault();
    }
  }, true);
  window.addEventListener('pointermove', (e) => {
    if (ajeno(e)) e.stopPropagation();
  }, true);
  for (const tipo of ['pointerup', 'pointercancel']) {
    window.addEventListener(tipo, (e) => {
      if (e.pointerType !== 'touch') return;
      if (e.pointerId === dedo) dedo = null;
      else e.stopPropagation();
    }, true);
  }

  // ---- what the host asks the page to show --------------------------------------------
  // The labels, in the VGA's letters at twice their size: white on blue in a
  // white frame, "PAUSA" in the middle, the volume at the top right.
  const rotulos = [null, null];
  let caducidad = 0;
  pagina.rotulo = (cual, glifos, ms) => {
    rotulos[cual] = glifos.length ? glifos : null;
    if (cual === 1) {
      clearTimeout(caducidad);
      if (ms > 0 && glifos.length) {
        caducidad = setTimeout(() => {
          rotulos[1] = null;
          pagina.repintarCapas();
        }, ms);
      }
    }
    pagina.repintarCapas();
  };
  pagina.pintarRotulos = (ctx) => {
    if (!ctx) return rotulos[0] !== null || rotulos[1] !== null;
    const k = 2, margen = 4 * k, W = ctx.canvas.width, H = ctx.canvas.height;
    rotulos.forEach((glifos, cual) => {
      if (!glifos) return;
      const n = glifos.length / 16;
      const w = n * 8 * k + 2 * margen, h = 16 * k + 2 * margen;
      const x = cual === 0 ? Math.floor((W - w) / 2) : W - w - margen;
      const y = cual === 0 ? Math.floor((H - h) / 2) : margen;
      ctx.fillStyle = '#fff';
      ctx.fillRect(x, y, w, h);
      ctx.fillStyle = '#0000aa';
      ctx.fillRect(x + k / 2, y + k / 2, w - k, h - k);
      ctx.fillStyle = '#fff';
      for (let i = 0; i < n; ++i)
        for (let gy = 0; gy < 16; ++gy)
          for (let gx = 0; gx < 8; ++gx)
            if (glifos[16 * i + gy] & (0x80 >> gx))
              ctx.fillRect(x + margen + (i * 8 + gx) * k, y + margen + gy * k, k, k);
    });
    return true;
  };

  // The mouse's last place: moves in a pause do not reach the game, which
  // takes the pointer's place again when it goes on.
  let raton = null;
  window.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse' && e.isTrusted) raton = [e.clientX, e.clientY];
  }, true);
  pagina.pausa = (si) => {
    estado.pausa = si;
    control.pausa.setAttribute('aria-pressed', String(si));
    marco.classList.toggle('pausa', si);  // the pointer shows in a pause
    if (!si && raton)
      window.dispatchEvent(new PointerEvent('pointermove', {clientX: raton[0], clientY: raton[1], pointerType: 'mouse'}));
  };

  // The sound goes through one gain of each audio context.
  let ganancia = null;
  pagina.salida = (audio) => {
    if (!ganancia || ganancia.context !== audio) {
      ganancia = audio.createGain();
      ganancia.gain.value = estado.volumen.efectivo / 100;
      ganancia.connect(audio.destination);
    }
    return ganancia;
  };
  estado.ganancia = () => (ganancia ? ganancia.gain.value : null);

  pagina.volumen = (efectivo, porCiento, silencio) => {
    estado.volumen = {efectivo: efectivo, porCiento: porCiento, silencio: silencio};
    if (ganancia) ganancia.gain.value = efectivo / 100;
    control.volumen.value = String(porCiento);
    control.volumen.setAttribute('aria-valuetext', silencio ? 'sin sonido' : porCiento + ' %');
    control.silencio.setAttribute('aria-pressed', String(silencio));
    try {
      const ajustes = JSON.parse(localStorage.getItem(CLAVE) || '{}');
      ajustes.volumen = porCiento;
      ajustes.silencio = silencio;
      localStorage.setItem(CLAVE, JSON.stringify(ajustes));
    } catch (e) {
      // Storage blocked or full: the level lasts as long as the page.
    }
  };
  pagina.volumenGuardado = () => {
    try {
      const ajustes = JSON.parse(localStorage.getItem(CLAVE) || '{}');
      if (typeof ajustes.volumen === 'number') return [ajustes.volumen, !!ajustes.silencio];
    } catch (e) {
      // Nothing kept that can be read.
    }
    return null;
  };
})();
