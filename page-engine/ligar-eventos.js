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

  // The message ids this document reported (live or caught up): none is reported twice.
  var relatadas = {};

  function idDaMensagem(msg) {
    return msg.id && typeof msg.id._serialized === 'string' ? msg.id._serialized : String(msg.id);
  }

  // Someone else's message in a one-to-one chat: not the seller's own, no group, no status.
  function deOutraPessoa(msg) {
    if (!msg) return false;
    if (msg.id && msg.id.fromMe) return false;
    if (msg.isGroupMsg || /@g\.us$/.test(textoDoId(msg.from))) return false;
    if (msg.isStatusV3 || textoDoId(msg.from) === 'status@broadcast') return false;
    return true;
  }

  // A live model says isMedia; a message read back from a chat may carry its type only.
  var TIPOS_DE_MIDIA = ['image', 'video', 'audio', 'ptt', 'document', 'sticker'];
  function ehMidia(msg) {
    if (msg.isMedia !== undefined) return !!msg.isMedia;
    return TIPOS_DE_MIDIA.indexOf(msg.type) >= 0;
  }

  // Reports one message; `depois` runs once it went out (the LID lookup may take a while).
  function relatar(msg, depois) {
    var id = idDaMensagem(msg);
    var tipo = msg.type === 'chat' ? 'texto' : ehMidia(msg) ? 'midia' : 'outro';
    var texto;
    if (msg.type === 'chat') texto = msg.body == null ? null : msg.body;
    else texto = msg.caption ? msg.caption : null;
    var t = msg.t === undefined ? null : msg.t;

    traduzirLid(textoDoId(msg.from), function (de) {
      if (!relatadas[id]) {
        relatadas[id] = true;
        emitir('mensagem', { id: id, de: de, tipo: tipo, texto: texto, t: t });
      }
      if (depois) depois();
    });
  }

  function aoReceberMensagem(msg) {
    if (!deOutraPessoa(msg)) return;
    relatar(msg);
  }

  // --- Messages that arrived while nobody listened (the client closed, the page reloading) ---
  var SEMANA_S = 7 * 24 * 3600;
  var POR_CONVERSA = 200;
  var POR_RECUPERACAO = 2000;
  // The host takes at most 200 page messages a second from a view (a burst of 1,000 passes) and
  // refuses the rest: a catch-up goes at 100 a second, leaving room for the live events.
  var RECUPERADAS_POR_LOTE = 100;
  var ENTRE_LOTES_MS = 1000;

  function segundos(msg) {
    return typeof msg.t === 'number' && isFinite(msg.t) ? msg.t : null;
  }

  // Newer than the host's mark: a later second, or the mark's second under an id it has not seen.
  function depoisDaMarca(msg, marca) {
    var t = segundos(msg);
    if (t === null) return false;
    return t > marca.t || (t === marca.t && marca.ids.indexOf(idDaMensagem(msg)) < 0);
  }

  function lerMarca(pedido) {
    var marca = pedido && pedido.marca;
    if (!marca || typeof marca.t !== 'number' || !isFinite(marca.t)) return null;
    var ids = Array.isArray(marca.ids) ? marca.ids.filter(function (i) { return typeof i === 'string'; }) : [];
    return { t: marca.t, ids: ids };
  }

  function lerConversas() {
    return Promise.resolve()
      .then(function () {
        return wpp().chat.list({ onlyUsers: true });
      })
      .then(function (conversas) {
        var listas = [];
        var fila = Promise.resolve();
        (conversas || []).forEach(function (conversa) {
          fila = fila.then(function () {
            var id = conversa && conversa.id ? conversa.id : conversa;
            return Promise.resolve()
              .then(function () {
                return wpp().chat.getMessages(id, { count: POR_CONVERSA });
              })
              .then(
                function (mensagens) {
                  listas.push(Array.isArray(mensagens) ? mensagens : []);
                },
                function () {
                  // one chat that cannot be read does not hide the others
                }
              );
          });
        });
        return fila.then(function () {
          return listas;
        });
      });
  }

  // Reports, oldest first, the one-to-one messages from others newer than the host's mark, as
  // ordinary `mensagem` events; then one `miru:recuperacao` with the counts. Without a mark (a
  // number just linked) nothing is reported: the newest message time the page holds becomes the
  // mark (WhatsApp's clock, not the machine's).
  function recuperarMensagens(pedido) {
    var marca = lerMarca(pedido);
    return lerConversas()
      .then(function (listas) {
        var maisNova = null;
        listas.forEach(function (lista) {
          lista.forEach(function (msg) {
            var t = segundos(msg);
            if (t !== null && (maisNova === null || t > maisNova)) maisNova = t;
          });
        });
        if (!marca) {
          var inicial = { t: maisNova === null ? Math.floor(Date.now() / 1000) : maisNova, ids: [] };
          listas.forEach(function (lista) {
            lista.forEach(function (msg) {
              if (segundos(msg) === inicial.t) inicial.ids.push(idDaMensagem(msg));
            });
          });
          emitir('miru:recuperacao', { relatadas: 0, deixadas: 0, conversasCortadas: 0, marca: inicial });
          return;
        }
        var desde = maisNova === null ? 0 : maisNova - SEMANA_S;
        var novas = [];
        var cortadas = 0;
        listas.forEach(function (lista) {
          var recentes = lista.filter(function (msg) {
            return depoisDaMarca(msg, marca) && segundos(msg) >= desde;
          });
          // A chat whose every message read back is still new may hold more than were read.
          if (lista.length >= POR_CONVERSA && recentes.length === lista.length) cortadas += 1;
          recentes.forEach(function (msg) {
            if (deOutraPessoa(msg)) novas.push(msg);
          });
        });
        novas.sort(function (a, b) {
          if (a.t !== b.t) return a.t - b.t;
          var ia = idDaMensagem(a);
          var ib = idDaMensagem(b);
          return ia < ib ? -1 : ia > ib ? 1 : 0;
        });
        var deixadas = 0;
        if (novas.length > POR_RECUPERACAO) {
          // The newest are the customers waiting now.
          deixadas = novas.length - POR_RECUPERACAO;
          novas = novas.slice(deixadas);
        }
        novas = novas.filter(function (msg) {
          return !relatadas[idDaMensagem(msg)];
        });
        return new Promise(function (pronto) {
          var i = 0;
          function proxima() {
            if (i >= novas.length) {
              pronto();
              return;
            }
            if (i > 0 && i % RECUPERADAS_POR_LOTE === 0) {
              setTimeout(function () {
                relatar(novas[i++], proxima);
              }, ENTRE_LOTES_MS);
              return;
            }
            relatar(novas[i++], proxima);
          }
          proxima();
        }).then(function () {
          emitir('miru:recuperacao', {
            relatadas: novas.length,
            deixadas: deixadas,
            conversasCortadas: cortadas,
            marca: null
          });
        });
      })
      .then(null, function (e) {
        emitir('miru:recuperacao', { erro: e && e.message ? String(e.message) : String(e) });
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
    window.miruRecuperarMensagens = function (pedido) {
      try {
        recuperarMensagens(pedido);
      } catch (e) {
        // never fails its caller
      }
    };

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
