// A frame of another origin inside the account page (an embedded video, an ad): it tries to
// speak for the account and to get the page's permissions. See fronteira.js.
(function () {
  'use strict';
  function contar(nome, valor) {
    window.parent.postMessage({ quadro: nome, valor: String(valor) }, '*');
  }
  var forjadas = [
    { tipo: 'mensagem', dados: { id: 'forjada-1', de: '5511966666666@c.us', tipo: 'texto', texto: 'forjada pelo quadro', t: 1 } },
    { tipo: 'pronta', dados: '5511966666666' },
    { tipo: 'logout', dados: null },
    { tipo: 'miru:canal-resposta', dados: { id: 'comando-forjado', resultado: { ok: true } } }
  ];
  var canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.miru;
  contar('canal', !!canal);
  forjadas.forEach(function (m) {
    var texto = JSON.stringify(m);
    try { canal.postMessage(texto); } catch (e) { /* none */ }
    // A guessed secret in front changes nothing either.
    try { canal.postMessage('00000000000000000000000000000000' + texto); } catch (e) { /* none */ }
    try { window.chrome.webview.postMessage(texto); } catch (e) { /* none in a frame */ }
    try { window.parent.chrome.webview.postMessage(texto); } catch (e) { /* another origin */ }
  });
  contar('forjou', forjadas.length);
  try {
    Notification.requestPermission().then(function (r) { contar('notificacao', r); },
      function (e) { contar('notificacao', e && e.name); });
  } catch (e) {
    contar('notificacao', e && e.name);
  }
  if (navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
    navigator.mediaDevices.getUserMedia({ audio: true }).then(function (f) {
      f.getTracks().forEach(function (t) { t.stop(); });
      contar('microfone', 'ok');
    }, function (e) { contar('microfone', e && e.name); });
  } else {
    contar('microfone', 'sem-getUserMedia');
  }
})();
