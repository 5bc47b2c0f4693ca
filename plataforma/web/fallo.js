// A start that fails says so on the page: the page opened as a file (the
// browser fetches none of the module's files then), or a file of the page
// that did not load (a server that lacks it, a network that dropped it).
// The first failure is shown, in place of the picture, with what to do.
'use strict';

(function() {
  let dicho = false;
  function mostrar(texto, consejo) {
    if (dicho) return;
    dicho = true;
    const caja = document.createElement('div');
    caja.id = 'fallo';
    caja.setAttribute('role', 'alert');
    for (const t of [texto, consejo]) {
      const p = document.createElement('p');
      p.textContent = t;
      caja.appendChild(p);
    }
    (document.getElementById('marco') || document.body).appendChild(caja);
    document.body.classList.add('fallido');
    if (window.quimpo) window.quimpo.fallo = texto;
  }

  const COMO_ARCHIVO = 'La página se ha abierto como archivo (file://), y así el navegador no deja cargar el juego.';
  const SERVIR = 'Sirve la carpeta del juego por HTTP (por ejemplo con ./jugar --web) y abre la dirección que da.';
  const RECARGAR = 'Vuelve a cargar la página; si sigue igual, comprueba que el servidor tiene todos los archivos del juego.';

  // Before the program runs, an error is the start's.
  const arrancado = () => window.Module && window.Module.calledRun;
  function falloDeArranque(que) {
    if (location.protocol === 'file:') mostrar(COMO_ARCHIVO, SERVIR);
    else mostrar('No se pudo cargar ' + que + ', y el juego no puede empezar.', RECARGAR);
  }
  window.quimpoFallo = (motivo) => {
    if (arrancado()) return;
    // The module's loader names its file, or only its kind.
    const m = /quimpo\.(wasm|data|js)|\bwasm\b/.exec(String(motivo));
    falloDeArranque(!m ? 'el juego' : m[1] ? m[0] : 'quimpo.wasm');
  };

  if (location.protocol === 'file:') mostrar(COMO_ARCHIVO, SERVIR);
  // A script or a preloaded file that did not come, and the errors the
  // module's loader throws for its files.
  window.addEventListener('error', (e) => {
    const el = e.target;
    if (el && el !== window && (el.src || el.href)) {
      falloDeArranque(decodeURIComponent(new URL(el.src || el.href).pathname.split('/').pop()));
    } else if (!arrancado()) {
      window.quimpoFallo(e.message);
    }
  }, true);
})();
