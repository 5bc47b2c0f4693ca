// The page's side of the hall of fame: when the page knows one (salon.json
// beside it: the address it was built with, or the server that serves it
// names itself), a button after the run sends that run's recording there, and
// the page says what the server found. Nothing is sent but on that click.
'use strict';

(function() {
  const $ = (id) => document.getElementById(id);
  const boton = $('enviar'), respuesta = $('respuesta-salon');
  const estado = window.quimpo;

  let salon = null;        // the hall of fame's address, with its final slash
  let terminada = false;   // the page's own run has ended (not a replay)

  // What the tests read: undefined until salon.json is read, then the address or null.
  estado.salon = undefined;

  function decir(lineas, tabla) {
    respuesta.textContent = lineas.join('\n');
    if (tabla) {
      const a = document.createElement('a');
      a.href = salon;
      a.target = '_blank';
      a.rel = 'noopener';
      a.textContent = 'Ver la tabla del salón de la fama';
      respuesta.append('\n', a);
    }
  }

  async function mostrar() {
    if (!salon || !terminada) return;
    const bytes = await estado.bytesGrabacion();
    // A replay may have taken the page while the bytes were read (the run a
    // link ends at its sound question for its replay): then no button.
    boton.hidden = !terminada || bytes.length === 0;
  }

  fetch('salon.json', {cache: 'no-store'})
    .then((r) => (r.ok ? r.json() : null))
    .catch(() => null)
    .then((j) => {
      const d = j && typeof j.salon === 'string' ? j.salon : '';
      try {
        if (!d) throw new Error('none');
        const u = new URL(d.endsWith('/') ? d : d + '/', location.href);
        if (u.protocol === 'http:' || u.protocol === 'https:') salon = u.href;
      } catch (e) {
        // no address, or not one: no hall of fame
      }
      estado.salon = salon;
      mostrar();
    });

  document.addEventListener('quimpo-fin', () => {
    // A replay's end is not the page's run (it records nothing of its own).
    terminada = !estado.reproduccion;
    mostrar();
  });
  document.addEventListener('quimpo-empieza', () => {
    terminada = false;
    boton.hidden = true;
    respuesta.textContent = '';
  });

  // What the server found, in the player's words.
  function leer(codigo, j, espera) {
    const motivo = j && typeof j.motivo === 'string' ? j.motivo : '';
    if (j && j.aceptada && j.entrada) {
      const e = j.entrada;
      const lineas = [(j.nueva ? 'Grabación comprobada y guardada en el salón de la fama' :
                                 'Esa grabación ya estaba en el salón de la fama') +
                      ' (entrada ' + e.id + ').'];
      (e.puntos || []).forEach((p, i) => lineas.push('Partida ' + (i + 1) + ': ' + p + ' puntos'));
      for (const n of e.campeones || []) lineas.push('Campeón: ' + n);
      return {lineas, tabla: true, otra: false};
    }
    if (codigo === 503) {
      const s = Number.parseInt(espera, 10);
      return {
        lineas: ['El salón de la fama no puede comprobarla ahora' + (motivo ? ': ' + motivo : '') + '.',
                 Number.isFinite(s) ? 'Vuelva a enviarla dentro de ' + s + ' s.' : 'Vuelva a enviarla en un rato.'],
        tabla: false,
        otra: true,
      };
    }
    if (codigo === 413) return {lineas: ['El salón de la fama la ha rechazado: es demasiado grande.'], tabla: false, otra: false};
    if (motivo) return {lineas: ['El salón de la fama la ha rechazado: ' + motivo + '.'], tabla: true, otra: false};
    return {lineas: ['El salón de la fama ha respondido con un error (HTTP ' + codigo + ').'], tabla: false, otra: true};
  }

  boton.addEventListener('click', async () => {
    boton.blur();
    if (!salon) return;
    boton.disabled = true;
    decir(['Enviando la grabación al salón de la fama…']);
    let r, j = null;
    try {
      r = await fetch(new URL('grabaciones', salon), {
        method: 'POST',
        headers: {'Content-Type': 'application/octet-stream', 'Accept': 'application/json'},
        body: await estado.bytesGrabacion(),
        cache: 'no-store',
      });
      j = await r.json().catch(() => null);
    } catch (e) {
      boton.disabled = false;
      return decir(['No se puede enviar: no hay conexión con el salón de la fama (' + salon + ').']);
    }
    const dicho = leer(r.status, j, r.headers.get('Retry-After'));
    // Another try makes sense only when the server could not look at it.
    boton.disabled = !dicho.otra;
    decir(dicho.lineas, dicho.tabla);
  });
})();
