// Page bridge: the way out to the host, a readiness wait for WA-JS and a small
// facade over it. Injected at document start before WA-JS itself, so nothing here
// touches WPP until one of the functions is called.
(function () {
  'use strict';

  // Frames get nothing: only the top-level WhatsApp Web document speaks to the host.
  if (window.top !== window) return;

  var PRAZO_PADRAO_MS = 60000;
  var INTERVALO_DE_PRONTIDAO_MS = 100;

  function wpp() {
    return window.WPP;
  }

  // WA-JS reads this when it loads, right after this script. By default it reports
  // logins, logouts and errors to its authors' analytics and sends every link in an
  // outgoing text to outside preview servers; a seller's WhatsApp page talks to
  // WhatsApp and to the host only.
  if (window.WPPConfig === undefined) {
    window.WPPConfig = { disableGoogleAnalytics: true, linkPreviewApiServers: [] };
  }

  // One page message: the JSON text of { tipo, dados }, posted as a string.
  window.__quorvelEvento = function (tipo, dados) {
    try {
      window.chrome.webview.postMessage(
        JSON.stringify({ tipo: tipo, dados: dados === undefined ? null : dados })
      );
    } catch (e) {
      // Outside the host (or with unserialisable data) the event is lost, never thrown.
    }
  };

  window.miruPronto = function (timeoutMs) {
    var limite = typeof timeoutMs === 'number' ? timeoutMs : PRAZO_PADRAO_MS;
    var inicio = Date.now();
    return new Promise(function (resolve, reject) {
      var timer = setInterval(function () {
        var w = wpp();
        if (w && w.isReady) {
          clearInterval(timer);
          resolve(true);
        } else if (Date.now() - inicio > limite) {
          clearInterval(timer);
          reject(new Error('wa-js nao ficou pronto no prazo'));
        }
      }, INTERVALO_DE_PRONTIDAO_MS);
    });
  };

  // The facade hands back whatever WA-JS gives, unshaped; it does not guard against
  // a missing WPP either: the dispatcher turns those throws into error results.
  window.miruApi = {
    enviarTexto: function (destino, texto, opcoes) {
      var o = opcoes || {};
      var mencionados = o.mencionados == null ? [] : o.mencionados;
      var op = { createChat: true, waitForAck: o.esperarConfirmacao !== false };
      if (o.responderA) op.quotedMsg = o.responderA;
      if (mencionados.length > 0) op.mentionedList = mencionados;
      return wpp().chat.sendTextMessage(destino, texto, op);
    },

    enviarMidia: function (destino, dataUrl, opcoes) {
      var o = opcoes || {};
      return wpp().chat.sendFileMessage(destino, dataUrl, {
        type: o.tipo ? o.tipo : 'image',
        filename: o.nome,
        caption: o.legenda,
        isPtt: o.voz === true,
        createChat: true,
        waitForAck: true
      });
    },

    status: function () {
      var w = wpp();
      var conn = w.conn;
      var eu = conn.getMyUserId();
      return {
        pronto: !!w.isReady,
        autenticada: !!conn.isAuthenticated(),
        principalPronta: !!conn.isMainReady(),
        registrada: typeof conn.isRegistered === 'function' ? !!conn.isRegistered() : null,
        eu: eu && eu.user ? String(eu.user) : null
      };
    },

    qr: function () {
      return Promise.resolve(wpp().conn.getAuthCode()).then(function (codigo) {
        return codigo && codigo.fullCode ? codigo.fullCode : null;
      });
    },

    logout: function () {
      return wpp().conn.logout();
    },

    validar: function (numero) {
      return wpp().contact.queryWidExists(numero);
    },

    abrirConversa: function (conversaId) {
      return wpp().chat.openChatBottom(conversaId);
    },

    // The host moved the seller here by keyboard: they go on typing in the open chat's
    // composer (WhatsApp Web's is the editable box in the conversation's footer).
    focarEscrita: function () {
      var campo = document.querySelector('#main footer [contenteditable="true"]');
      if (!campo) return false;
      campo.focus();
      return true;
    }
  };
})();
