// The WebView2 channel of the app bridge (ponte-do-app.js): a command is a posted web message
// { miruInvocacao, comando, args }, answered by a message { miruResposta, ok, valor, erro } with
// the same number; the host's events arrive as messages { miruEvento, carga }.
(function (entregar) {
  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.addEventListener !== 'function') return null;
  var pendentes = new Map();
  var proximo = 1;
  webview.addEventListener('message', function (e) {
    var m = e.data;
    if (!m || typeof m !== 'object') return;
    if (typeof m.miruResposta === 'number') {
      var responder = pendentes.get(m.miruResposta);
      if (!responder) return;
      pendentes.delete(m.miruResposta);
      responder({ ok: m.ok === true, valor: m.valor, erro: m.erro });
    } else if (typeof m.miruEvento === 'string') {
      entregar(m.miruEvento, m.carga);
    }
  });
  return {
    enviar: function (pedido) {
      return new Promise(function (responder) {
        var id = proximo++;
        pendentes.set(id, responder);
        webview.postMessage({ miruInvocacao: id, comando: pedido.comando, args: pedido.args });
      });
    },
  };
})
