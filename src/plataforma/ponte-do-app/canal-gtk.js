// The GTK channel of the app bridge (ponte-do-app.js): a command goes through WebKit's script
// message handler "miruHost", whose reply is the answer's JSON text; the host hands over an event
// by evaluating window.__miruHostEntregar(evento, carga) in the page.
(function (entregar) {
  var manipulador = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.miruHost;
  if (!manipulador) return null;
  Object.defineProperty(window, '__miruHostEntregar', { value: entregar });
  return {
    enviar: function (pedido) {
      return manipulador.postMessage(pedido).then(function (texto) {
        return JSON.parse(texto);
      });
    },
  };
})
