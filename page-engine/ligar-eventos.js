// Event bridge: watches WA-JS in the account's page and reports to the host, one
// page message per event, through window.__quorvelEvento. Readiness is decided by
// polling state as well as by events, because WhatsApp Web does not always send them.
(function () {
  'use strict';

  if (window.top !== window) return;

  var LIMITE_DE_ESPERA = 60;
  var INTERVALO_DE_LIGACAO_MS = 250;
  var INTERVALO_DE_SEGURANCA_MS = 2000;

  var EVENTOS_DE_ETAPA = [
    'conn.authenticated',
    'conn.main_init',
    'conn.main_loaded',
    'conn.main_ready',
    'conn.logout',
    'conn.require_auth',
    'conn.qrcode_idle',
    'conn.online'
  ];

  var ligado = false;
  var avisada = false;
  var avisouLogin = false;
  var avisouSincronia = false;
  var esperas = 0;
  var ultimoQr = null;

  function wpp() {
    return window.WPP;
  }

  function emitir(tipo, dados) {
    try {
      window.__quorvelEvento(tipo, dados);
    } catch (e) {
      // The bridge already swallows posting errors; this only covers it being replaced.
    }
  }

  // WA-JS getters can throw while WhatsApp Web is still booting; every reading
  // below treats a throw as "not yet".
  function autenticada() {
    try {
      return !!wpp().conn.isAuthenticated();
    } catch (e) {
      return false;
    }
  }

  function principalPronta() {
    try {
      return !!wpp().conn.isMainReady();
    } catch (e) {
      return false;
    }
  }

  function modoBruto() {
    try {
      var stream = wpp().whatsapp.Stream;
      return stream ? stream.mode : undefined;
    } catch (e) {
      return undefined;
    }
  }

  function modo() {
    var m = modoBruto();
    return m ? String(m) : null;
  }

  // An account can stay authenticated in "SYNCING" for minutes with nothing loaded;
  // the stream mode is a second reading because the main-ready event does not always come.
  function sincronizada() {
    return principalPronta() || modoBruto() === 'MAIN';
  }

  function meuNumero() {
    try {
      var id = wpp().conn.getMyUserId();
      return id && id.user ? String(id.user) : null;
    } catch (e) {
      return null;
    }
  }

  function etapa(nome) {
    emitir('etapa', {
      nome: nome,
      autenticada: autenticada(),
      principalPronta: principalPronta(),
      modo: modo()
    });
  }

  function textoDoId(id) {
    if (typeof id === 'string') return id;
    if (id && typeof id._serialized === 'string') return id._serialized;
    return '';
  }

  function antesDaArroba(id) {
    return String(id).split('@')[0];
  }

  // A LID is WhatsApp's internal contact code. Translate it to the phone id when the
  // lookup gives a different number; an entry with the same digits is the internal
  // code dressed as a number, and a failed lookup keeps the LID (the backend drops it
  // rather than invent a contact).
  function traduzirLid(id, continuar) {
    if (!/@lid$/.test(id)) {
      continuar(id);
      return;
    }
    Promise.resolve()
      .then(function () {
        return wpp().contact.getPnLidEntry(id);
      })
      .then(
        function (entrada) {
          var telefone = entrada && entrada.phoneNumber ? entrada.phoneNumber._serialized : null;
          if (telefone && antesDaArroba(telefone) !== antesDaArroba(id)) return String(telefone);
          return id;
        },
        function () {
          return id;
        }
      )
      .then(continuar);
  }

  // WhatsApp Web shows a "use here" choice screen when it thinks the login is alive
  // in another window, and leaves its socket unlaunched until someone chooses.
  function destravarJanela() {
    var socket;
    try {
      socket = wpp().whatsapp.Socket;
    } catch (e) {
      return;
    }
    if (!socket || socket.state !== 'UNLAUNCHED' || !autenticada()) return;
    if (typeof socket.openStream === 'function') {
      try {
        var aberto = socket.openStream();
        if (aberto && typeof aberto.then === 'function') aberto.then(null, function () {});
        etapa('janela_retomada');
        return;
      } catch (e) {
        // fall through to the screen's own button
      }
    }
    // A text search would break on pages in other languages; the dialog's buttons are
    // close, then use here.
    var botoes = document.querySelectorAll('button, [role="button"]');
    if (botoes.length === 2) {
      botoes[1].click();
      etapa('janela_retomada_pelo_botao');
    }
  }

  function verificarProntidao() {
    if (avisada || !autenticada()) return;
    if (!avisouLogin) {
      // Whoever waits for the account to open learns of the login before the sync ends.
      avisouLogin = true;
      emitir('autenticada', null);
    }
    if (!sincronizada()) {
      if (!avisouSincronia) {
        avisouSincronia = true;
        etapa('sincronizando');
      }
      esperas += 1;
      // An account that never becomes ready is worse than one ready with an empty list.
      if (esperas < LIMITE_DE_ESPERA) return;
      etapa('pronta_sem_sincronizar');
    }
    avisada = true;
    emitir('pronta', meuNumero());
  }

  function ouvir(nome, tratar) {
    try {
      wpp().on(nome, function (dados) {
        try {
          tratar(dados);
        } catch (e) {
          // never break WA-JS's own emitter
        }
      });
    } catch (e) {
      // a WA-JS build without this event simply never reports it
    }
  }

  function aoReceberMensagem(msg) {
    if (!msg) return;
    if (msg.id && msg.id.fromMe) return;
    if (msg.isGroupMsg || /@g\.us$/.test(textoDoId(msg.from))) return;
    if (msg.isStatusV3 || textoDoId(msg.from) === 'status@broadcast') return;

    var id = msg.id && typeof msg.id._serialized === 'string' ? msg.id._serialized : String(msg.id);
    var tipo = msg.type === 'chat' ? 'texto' : msg.isMedia ? 'midia' : 'outro';
    var texto;
    if (msg.type === 'chat') texto = msg.body == null ? null : msg.body;
    else texto = msg.caption ? msg.caption : null;
    var t = msg.t === undefined ? null : msg.t;

    traduzirLid(textoDoId(msg.from), function (de) {
      emitir('mensagem', { id: id, de: de, tipo: tipo, texto: texto, t: t });
    });
  }

  function aoReceberChamada(chamada) {
    if (!chamada || chamada.id == null || chamada.id === '') return;
    var de =
      textoDoId(chamada.peerJid) ||
      textoDoId(chamada.sender) ||
      (chamada.sender == null ? '' : String(chamada.sender));
    var dados = {
      chamadaId: String(chamada.id),
      de: de,
      video: chamada.isVideo === true,
      deGrupo: chamada.isGroup === true,
      t: chamada.offerTime ? chamada.offerTime : Math.floor(Date.now() / 1000)
    };
    traduzirLid(de, function (traduzido) {
      dados.de = traduzido;
      emitir('chamada', dados);
    });
  }

  function aoMudarConfirmacao(ev) {
    if (!ev || !ev.ids || !(ev.ack >= 1)) return;
    var lista = Array.isArray(ev.ids) ? ev.ids : [ev.ids];
    var ids = [];
    for (var i = 0; i < lista.length; i++) {
      var chave = lista[i];
      if (chave && chave.fromMe) ids.push(textoDoId(chave) || String(chave));
    }
    if (ids.length === 0) return;
    // Level 1 (reached the server) is reported so the seller's clock turns into a tick at once.
    var nivel = ev.ack >= 3 ? 'lida' : ev.ack >= 2 ? 'entregue' : 'enviada';
    emitir('confirmacao', { ids: ids, nivel: nivel });
  }

  function estadoInicial() {
    if (autenticada()) {
      verificarProntidao();
      return;
    }
    // This code is shown, not stored: only a code-change event feeds re-emission.
    Promise.resolve()
      .then(function () {
        return wpp().conn.getAuthCode();
      })
      .then(
        function (codigo) {
          if (codigo && codigo.fullCode) emitir('qr', codigo.fullCode);
        },
        function () {}
      );
  }

  // Lets the host ask for the current state again (the backend may take the account
  // over long after the page settled). The wait counter is kept on purpose.
  function reemitirEstado() {
    try {
      if (autenticada()) {
        avisada = false;
        avisouLogin = false;
        avisouSincronia = false;
        verificarProntidao();
      } else if (ultimoQr) {
        emitir('qr', ultimoQr);
      }
    } catch (e) {
      // best effort; never fails its caller
    }
  }

  function ligar() {
    etapa('eventos_ligados');
    EVENTOS_DE_ETAPA.forEach(function (nome) {
      ouvir(nome, function () {
        etapa(nome);
      });
    });

    // After a QR scan the login can happen without the authenticated or main-ready
    // events reaching the page; unlock first so a stuck account can leave the choice
    // screen and be announced in the same pass.
    setInterval(function () {
      try {
        destravarJanela();
      } catch (e) {
        // keep the safety net alive
      }
      try {
        verificarProntidao();
      } catch (e) {
        // keep the safety net alive
      }
    }, INTERVALO_DE_SEGURANCA_MS);

    ouvir('conn.auth_code_change', function (codigo) {
      ultimoQr = codigo && codigo.fullCode ? codigo.fullCode : null;
      emitir('qr', ultimoQr);
    });

    window.miruReemitirEstado = reemitirEstado;

    ouvir('conn.main_ready', verificarProntidao);
    ouvir('conn.authenticated', verificarProntidao);

    ouvir('conn.logout_reason', function (motivo) {
      emitir('motivo_saida', motivo ? String(motivo) : null);
    });
    ouvir('conn.logout', function () {
      emitir('logout', null);
    });
    ouvir('conn.require_auth', function () {
      if (avisada) emitir('logout', null);
    });

    ouvir('chat.new_message', aoReceberMensagem);
    ouvir('call.incoming_call', aoReceberChamada);
    ouvir('chat.msg_ack_change', aoMudarConfirmacao);

    estadoInicial();
  }

  var timerDeLigacao = setInterval(function () {
    var w = wpp();
    if (ligado || !w || !w.isReady || typeof window.__quorvelEvento !== 'function') return;
    ligado = true;
    clearInterval(timerDeLigacao);
    ligar();
  }, INTERVALO_DE_LIGACAO_MS);
})();
