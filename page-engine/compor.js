// The account page's document-start script, composed as the desktop host does:
// bridge, WA-JS for the top-level document only, dispatcher, event bridge.
// Shared by the end-to-end test and the benchmark so both run the real thing.
export function comporScriptDeInicio({ ponte, waJs, despachante, ligarEventos }) {
  return (
    ponte +
    '\nif (window.top === window) {\n' +
    waJs +
    '\n}\n' +
    despachante +
    '\n' +
    ligarEventos +
    '\n'
  );
}

// What the host puts before it: the page's way to post a string to the host.
export function calcoDoPostMessage(nomeDoReceptor) {
  return (
    'window.chrome = window.chrome || {};\n' +
    'window.chrome.webview = { postMessage: function (texto) { window.' +
    nomeDoReceptor +
    '(texto); } };\n'
  );
}

// The script the host runs in an account page for one backend command: it calls the
// dispatcher from a promise continuation and posts exactly one "miru:canal-resposta".
export function embrulharComando(comandoId, metodo, carga) {
  const json = (valor, reserva) => {
    try {
      const texto = JSON.stringify(valor);
      return texto === undefined ? reserva : texto;
    } catch {
      return reserva;
    }
  };
  return (
    '(function(){var id=' +
    json(comandoId, '""') +
    ';Promise.resolve().then(function(){return window.miruCanal.despachar(' +
    json(metodo, '""') +
    ',' +
    json(carga === undefined ? {} : carga, '{}') +
    ");}).then(function(r){window.chrome.webview.postMessage(JSON.stringify({tipo:'" +
    'miru:canal-resposta' +
    "',dados:{id:id,resultado:(r===undefined?null:r)}}));}).catch(function(e){window.chrome.webview.postMessage(JSON.stringify({tipo:'" +
    'miru:canal-resposta' +
    "',dados:{id:id,resultado:{ok:false,erro:{codigo:'DESCONHECIDO',detalhe:String(e)}}}}));});})()"
  );
}
