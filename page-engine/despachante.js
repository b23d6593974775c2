// Command dispatcher: runs the backend's commands inside the account's page and
// shapes every outcome, failures included, into the result the backend reads.
// The promise it returns always fulfils.
(function () {
  'use strict';

  if (window.top !== window) return;

  // Ends the detail of methods this client does not carry, so a reply in the
  // backend's logs says which release answered; the build writes in the product
  // version of the application manifest (versao.mjs).
  var ROTULO_DA_VERSAO = 'MIRU Cliente @MIRU_VERSAO@';

  var TIPOS_DE_MIDIA = {
    imagem: 'image',
    video: 'video',
    documento: 'document',
    audio: 'audio'
  };

  function proprio(objeto, chave) {
    return Object.prototype.hasOwnProperty.call(objeto, chave);
  }

  function comoTexto(valor) {
    try {
      return String(valor);
    } catch (e) {
      return Object.prototype.toString.call(valor);
    }
  }

  function erro(codigo, detalhe) {
    var e = { codigo: codigo };
    if (detalhe !== undefined) e.detalhe = detalhe;
    return { ok: false, erro: e };
  }

  function naoSuportado(metodo) {
    var nome = metodo === undefined || metodo === null || metodo === '' ? 'desconhecido' : comoTexto(metodo);
    return erro('MOTOR_INCOMPATIVEL', nome + ' ainda nao implementado no cliente (' + ROTULO_DA_VERSAO + ')');
  }

  function falha(e) {
    var mensagem = e && e.message ? e.message : e;
    return erro('DESCONHECIDO', comoTexto(mensagem));
  }

  function api() {
    return window.miruApi;
  }

  function estadoDoProtocolo(status) {
    if (!status || !status.autenticada) return 'DESCONECTADA';
    return status.principalPronta ? 'ATIVA' : 'CONECTANDO';
  }

  function moldarEnvio(resposta) {
    var id = resposta ? resposta.id : undefined;
    var texto = id === undefined || id === null ? '' : comoTexto(id);
    if (texto === '') return erro('DESCONHECIDO', 'envio sem id de mensagem');
    return { ok: true, mensagemId: texto, enviadoEm: new Date().toISOString() };
  }

  function antesDaArroba(id) {
    return String(id).split('@')[0];
  }

  var metodos = {
    enviarTexto: function (carga) {
      return Promise.resolve(
        api().enviarTexto(carga.destino, carga.texto, {
          esperarConfirmacao: carga.esperarConfirmacao,
          responderA: carga.responderA,
          mencionados: carga.mencionados == null ? [] : carga.mencionados
        })
      ).then(moldarEnvio);
    },

    enviarMidia: function (carga) {
      var midia = carga.midia;
      var opcoes = carga.opcoes || {};
      var dataUrl = 'data:' + midia.mime + ';base64,' + midia.dadosBase64;
      var tipo = opcoes.comoFigurinha
        ? 'sticker'
        : proprio(TIPOS_DE_MIDIA, midia.tipo)
          ? TIPOS_DE_MIDIA[midia.tipo]
          : 'image';
      return Promise.resolve(
        api().enviarMidia(carga.destino, dataUrl, {
          tipo: tipo,
          nome: midia.nomeArquivo,
          legenda: carga.legenda,
          voz: opcoes.comoVoz === true
        })
      ).then(moldarEnvio);
    },

    validarNumero: function (carga) {
      var numero = carga.numero == null ? '' : comoTexto(carga.numero);
      var id = numero.replace(/^\+/, '') + '@c.us';
      return Promise.resolve(api().validar(id)).then(function (r) {
        var wid = null;
        if (r && r.wid) wid = typeof r.wid._serialized === 'string' ? r.wid._serialized : comoTexto(r.wid);
        return { existe: !!r, wid: wid, business: !!(r && r.biz) };
      });
    },

    statusSessao: function () {
      return estadoDoProtocolo(api().status());
    },

    esperandoQr: function () {
      return Promise.resolve(api().qr()).then(function (codigo) {
        return !!codigo;
      });
    },

    abrirSessao: function () {
      // The page may have settled long before the backend took the account over:
      // have it report its state again as ordinary events.
      if (typeof window.miruReemitirEstado === 'function') window.miruReemitirEstado();
      var status = api().status();
      return {
        status: estadoDoProtocolo(status),
        numeroE164: status && status.eu ? '+' + status.eu : null
      };
    },

    fecharSessao: function (carga) {
      // Without "esquecer" the page simply stays open and linked.
      if (!carga.esquecer) return { ok: true };
      return Promise.resolve(api().logout()).then(function () {
        return { ok: true };
      });
    },

    recusarChamada: function (carga) {
      var w = window.WPP;
      if (!w || !w.call || typeof w.call.reject !== 'function') return naoSuportado('recusarChamada');
      var chamadaId = carga.chamadaId;
      // WA-JS rejects whichever call is ringing when given no id; never hang up on
      // somebody the backend did not name.
      if ((typeof chamadaId !== 'string' && typeof chamadaId !== 'number') || chamadaId === '') {
        return erro('CHAMADA_NAO_ENCONTRADA');
      }
      return Promise.resolve()
        .then(function () {
          return w.call.reject(String(chamadaId));
        })
        .then(
          function () {
            return { ok: true };
          },
          function (e) {
            var codigo = e && e.code ? comoTexto(e.code) : '';
            if (codigo === 'call_not_found') return erro('CHAMADA_NAO_ENCONTRADA');
            return erro('CHAMADA_NAO_ESTA_TOCANDO', codigo === '' ? undefined : codigo);
          }
        );
    },

    numeroDaConversa: function (carga) {
      var id = carga.conversaId;
      if (typeof id !== 'string') return null;
      if (/@c\.us$/.test(id)) return '+' + antesDaArroba(id);
      var w = window.WPP;
      if (/@lid$/.test(id) && w && w.contact && typeof w.contact.getPnLidEntry === 'function') {
        return Promise.resolve()
          .then(function () {
            return w.contact.getPnLidEntry(id);
          })
          .then(
            function (entrada) {
              var telefone = entrada && entrada.phoneNumber ? entrada.phoneNumber._serialized : null;
              return telefone ? '+' + antesDaArroba(telefone) : null;
            },
            function () {
              return null;
            }
          );
      }
      return null;
    },

    codigoDePareamento: function () {
      return naoSuportado('codigoDePareamento');
    },
    acaoNaConversa: function () {
      return naoSuportado('acaoNaConversa');
    },
    acaoNaMensagem: function () {
      return naoSuportado('acaoNaMensagem');
    },
    acaoNoGrupo: function () {
      return naoSuportado('acaoNoGrupo');
    }
  };

  function despachar(metodo, carga) {
    // Own members only: "toString" or "constructor" are not commands.
    if (typeof metodo !== 'string' || !proprio(metodos, metodo)) return Promise.resolve(naoSuportado(metodo));
    if (!api()) return Promise.resolve(erro('SESSAO_DESCONECTADA', 'motor ainda nao pronto'));
    try {
      return Promise.resolve(metodos[metodo](carga || {})).then(null, falha);
    } catch (e) {
      return Promise.resolve(falha(e));
    }
  }

  window.miruCanal = { despachar: despachar };
  // The host keeps a new document's commands until this arrives: before it they would find no
  // dispatcher, or a WA-JS that cannot answer yet. A WA-JS that never gets ready still lets them
  // through once its wait ends, to be answered with the dispatcher's own failures.
  function anunciar() {
    if (typeof window.__quorvelEvento === 'function') window.__quorvelEvento('miru:canal-pronto', null);
  }
  if (typeof window.miruPronto === 'function') window.miruPronto().then(anunciar, anunciar);
  else anunciar();
})();
