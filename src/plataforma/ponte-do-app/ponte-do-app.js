// window.miruHost for the app's own pages (the shell and the login window), the same on every
// platform; only the channel beside it (canal-*.js) differs. This file is one function
// expression, which the host calls as
//   PONTE(janela, protocolo, CANAL)
// with the window's label, the protocol the app's pages are served on, and the platform's
// channel: a function that takes `entregar(evento, carga)` (its way to hand over a host event)
// and returns { enviar(pedido) } (a promise of the host's answer { ok, valor, erro }), or null
// when the page has no way to the host.
(function (janela, protocolo, abrirCanal) {
  // Frames and documents of other origins get nothing: the host commands are the app's alone.
  if (window.top !== window || location.protocol !== protocolo) return;
  var ouvintes = new Map();
  function entregar(evento, carga) {
    var lista = ouvintes.get(evento);
    if (!lista) return;
    Array.from(lista).forEach(function (fn) {
      try {
        fn(carga);
      } catch (erro) {
        console.error(erro);
      }
    });
  }
  var canal = abrirCanal(entregar);
  if (!canal) return;
  Object.defineProperty(window, 'miruHost', {
    value: Object.freeze({
      janela: janela,
      // A promise of the command's result; it rejects with the host's error text.
      invoke: function (comando, args) {
        var pedido = { comando: String(comando), args: args === undefined ? {} : args };
        return Promise.resolve()
          .then(function () {
            return canal.enviar(pedido);
          })
          .then(function (resposta) {
            if (resposta && resposta.ok) return resposta.valor;
            throw resposta && resposta.erro !== undefined ? resposta.erro : 'resposta invalida do host';
          });
      },
      // Each event reaches `fn` as { payload }; the stop comes as a promise, on every platform.
      listen: function (evento, fn) {
        var lista = ouvintes.get(evento);
        if (!lista) {
          lista = new Set();
          ouvintes.set(evento, lista);
        }
        var proprio = function (carga) {
          fn({ payload: carga });
        };
        lista.add(proprio);
        return Promise.resolve(function () {
          lista.delete(proprio);
        });
      },
    }),
  });
})
