// The page on a phone: a whole match by touch alone, and the page kept for
// play with no network.
//
// The module tells the page what the program waits for (pagina.js passes it
// on as the event 'quimpo-espera': 0 nothing, 1 a key, 2 a typed line). On a
// touch screen:
// - the sound question (the one typed line before the game has ever shown
//   its graphics screen) gets two answers, Sí and No, that type what a player
//   types there (a number, then Enter: 1 plays sound, 0 leaves it silent);
// - the replay question (a key on the text screen, the question written in
//   light red on its second row) gets Otra and Salir, which type S and N;
// - any other key the game waits for (the title, the read-me, the notices,
//   the verdict, the champions) is a tap on the picture: it types Enter;
// - the champion's name (a typed line after that) brings up the phone's
//   keyboard, and takes it away once the name is typed; everywhere else the
//   hidden field asks for no keyboard.
'use strict';

(function() {
  const $ = (id) => document.getElementById(id);
  const marco = $('marco'), lienzo = $('pantalla'), entrada = $('entrada');
  const respuestas = $('respuestas');
  const tactil = () => navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;

  // The replay question: light red (the console's colour 12) in the cells of
  // its second row, from the ninth column on.
  function preguntaOtra() {
    if (lienzo.height !== 400) return false;
    const d = lienzo.getContext('2d').getImageData(64, 16, 28 * 8, 16).data;
    for (let i = 0; i < d.length; i += 4)
      if (d[i] === 0xff && d[i + 1] === 0x55 && d[i + 2] === 0x55) return true;
    return false;
  }

  let visto = false;  // the graphics screen has been shown (the title is past)
  let espera = 0;
  let pregunta = '';  // 'sonido', 'otra', 'nombre', 'tecla' or ''

  function mostrar(cual) {
    // The name typed (the game waits for its line no longer), the phone's
    // keyboard goes away with the field's focus. The field takes the focus
    // only from a touch at the name (pagina.js): this is where it lets it go.
    if (pregunta === 'nombre' && cual !== 'nombre' && document.activeElement === entrada)
      entrada.blur();
    pregunta = cual;
    window.quimpo.pregunta = cual;
    document.body.dataset.pregunta = cual;
    const botones = cual === 'sonido' || cual === 'otra';
    respuestas.hidden = !(botones && tactil());
    for (const b of respuestas.querySelectorAll('button')) b.hidden = b.dataset.para !== cual;
    // The phone's keyboard only where a name is typed.
    entrada.inputMode = cual === 'nombre' ? 'text' : 'none';
  }

  document.addEventListener('quimpo-espera', (e) => {
    espera = e.detail;
    if (lienzo.height === 480) visto = true;
    if (espera === 2) mostrar(visto ? 'nombre' : 'sonido');
    else if (espera === 1) mostrar(preguntaOtra() ? 'otra' : 'tecla');
    else mostrar('');
  });

  for (const b of respuestas.querySelectorAll('button')) {
    b.addEventListener('click', () => {
      window.quimpo.teclear(b.dataset.teclas.replace('\\n', '\n'));
      b.blur();
    });
  }
  // The answers are not the game's picture: a touch on them is no shot.
  respuestas.addEventListener('pointerdown', (e) => e.stopPropagation());

  // A tap on the picture goes on where the game waits for any key.
  marco.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch' && pregunta === 'tecla') window.quimpo.teclear('\n');
  });

  mostrar('');

  // ---- with no network ------------------------------------------------------------
  // The service worker keeps this build's files; it is registered once the
  // page has loaded them, so that it never serves half of a visit.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('servicio.js').catch((error) => {
        console.warn('quimpo: sin trabajo en segundo plano:', error);
      });
    });
  }
})();
