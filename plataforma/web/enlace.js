// A recording named by the page's address (`?reproducir=URL`, as the hall of
// fame's links give it: an http or https address, a relative one taken from
// the page's) is fetched as the page loads and replayed as a chosen file is
// (grabaciones.js): checked, then in place of the run on the page, once the
// program runs and the page is in view. The replay starts by itself, with no
// key or touch yet (grabaciones.js says how its sound comes).
'use strict';

(function() {
  const estado = window.quimpo;
  // What the tests read: null with no link, else its address and where it is
  // ('descargando', 'preparando', 'reproduciendo', 'rechazada').
  estado.enlace = null;
  const direccion = new URLSearchParams(location.search).get('reproducir');
  if (direccion === null) return;

  const aviso = document.getElementById('aviso-grabacion');
  function decir(fase, texto) {
    estado.enlace.fase = fase;
    aviso.textContent = texto;
  }

  let url = null;
  try {
    if (direccion.trim()) url = new URL(direccion, location.href);
  } catch (e) {
    // Said below.
  }
  estado.enlace = {url: url ? url.href : direccion, fase: ''};
  const DEL_ENLACE = 'la grabación del enlace';
  if (!url) return decir('rechazada', 'No se puede reproducir ' + DEL_ENLACE + ': su dirección no es válida.');
  if (url.protocol !== 'http:' && url.protocol !== 'https:')
    return decir('rechazada', 'No se puede reproducir ' + DEL_ENLACE + ': su dirección no es http ni https.');
  let nombre = '';
  try {
    nombre = decodeURIComponent(url.pathname.split('/').pop());
  } catch (e) {
    // A name that is no text: the link's.
  }
  const cual = nombre ? 'la grabación ' + nombre : DEL_ENLACE;

  const enVista = () => new Promise((listo) => {
    if (!document.hidden) return listo();
    document.addEventListener('visibilitychange', function mirar() {
      if (document.hidden) return;
      document.removeEventListener('visibilitychange', mirar);
      listo();
    });
  });

  (async () => {
    decir('descargando', 'Descargando ' + cual + '…');
    const no = 'No se puede descargar ' + cual + ': ';
    let bytes;
    try {
      const r = await fetch(url, {credentials: 'omit'});
      if (r.status === 404 || r.status === 410)
        return decir('rechazada', no + 'el servidor no la tiene (' + r.status + ').');
      if (!r.ok) return decir('rechazada', no + 'el servidor responde con el error ' + r.status + '.');
      bytes = await r.arrayBuffer();
    } catch (e) {
      return decir('rechazada', no + 'el servidor no responde, o no deja que esta página la lea.');
    }
    decir('preparando', 'Preparando la reproducción de ' + cual + '…');
    await enVista();
    estado.rechazada = null;
    await Module.grabaciones.reproducir(new File([bytes], nombre || DEL_ENLACE));
    if (estado.rechazada) decir('rechazada', aviso.textContent);
    else estado.enlace.fase = 'reproduciendo';
  })();
})();
