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
