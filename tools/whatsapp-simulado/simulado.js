// A simulated WhatsApp Web. After the page has loaded it puts a fake WA-JS in
// window.WPP (replacing the real bundle the desktop client injects) with exactly the
// surface the page engine reads, draws a small WhatsApp-like screen, and lets tests
// (window.simulado) or a person (the control panel) drive it.
(function () {
  'use strict';

  var CHAVE_DA_SESSAO = 'whatsapp-simulado:sessao';
  var CHAVE_DO_HISTORICO = 'whatsapp-simulado:historico';
  var CHAVE_DO_FECHADO = 'whatsapp-simulado:fechado:';
  var NUMERO_PADRAO = '5511987654321';
  var ATRASO_DA_SINCRONIA_MS = 1500;
  var MAXIMO_NO_REGISTRO = 40;
  var ATRASO_DA_RECARGA_MS = 800;

  var parametros = lerParametros();

  // ---------------------------------------------------------------- state

  var estado = {
    carregado: true,
    tela: 'qr', // qr | escolha | sincronizando | principal
    autenticada: false,
    principalPronta: false,
    eu: null,
    qr: null,
    motivoDaSaida: null,
    conversas: [], // { id, nome, mensagens: [] }, newest activity first
    conversaAberta: null,
    enviadas: [],
    // What chat.list / chat.getMessages read back: chat id -> messages as WA-JS serializes them,
    // oldest first. Kept with the login, as WhatsApp Web keeps its chats.
    historico: {},
    chamadas: [],
    contatos: {}, // LID -> phone id, or null when WhatsApp knows no number for it
    numeros: {}, // digits -> { existe, business }
    falharBuscaDeLid: false,
    proximoEnvio: null,
    ackAutomatico: true,
    // Real WhatsApp Web reloads itself after a logout, which also resets the injected scripts.
    recarregarAoSair: parametros.recarregar !== '0',
    registro: []
  };

  var contadores = { qr: 0, mensagem: 0, chamada: 0, lid: 0 };
  var esperasDeAck = []; // { chave, resolver } for sends that wait for the server
  var ouvintes = {};

  var Stream = { mode: 'QR' };
  var Socket = { state: 'CONNECTED', openStream: abrirStream };

  // ---------------------------------------------------------------- helpers

  function lerParametros() {
    var p = {};
    try {
      new URLSearchParams(window.location.search).forEach(function (valor, chave) {
        p[chave] = valor;
      });
    } catch (e) {
      // no query: defaults
    }
    return p;
  }

  function soDigitos(texto) {
    return String(texto == null ? '' : texto).replace(/\D/g, '');
  }

  function idDeTelefone(numeroOuId) {
    var texto = String(numeroOuId == null ? '' : numeroOuId);
    if (/@(c\.us|lid|g\.us)$/.test(texto)) return texto;
    return soDigitos(texto) + '@c.us';
  }

  function Wid(serializado) {
    var partes = String(serializado).split('@');
    this.user = partes[0];
    this.server = partes[1] || '';
    this._serialized = String(serializado);
  }
  Wid.prototype.toString = function () {
    return this._serialized;
  };
  Wid.prototype.isLid = function () {
    return this.server === 'lid';
  };

  function chaveDeMensagem(deMim, conversa, id) {
    return {
      fromMe: deMim,
      remote: new Wid(conversa),
      id: id,
      _serialized: (deMim ? 'true' : 'false') + '_' + conversa + '_' + id,
      toString: function () {
        return this._serialized;
      }
    };
  }

  function novoIdDeMensagem() {
    contadores.mensagem += 1;
    var n = contadores.mensagem.toString(16).toUpperCase();
    return '3EB0' + ('0000000000000000' + n).slice(-16);
  }

  // WA-JS reports failures as errors carrying a code.
  function erroWpp(codigo, mensagem) {
    var e = new Error(mensagem);
    e.code = codigo;
    return e;
  }

  function agoraEmSegundos() {
    return Math.floor(Date.now() / 1000);
  }

  function salvarSessao() {
    try {
      if (estado.autenticada) window.localStorage.setItem(CHAVE_DA_SESSAO, JSON.stringify({ eu: estado.eu }));
      else window.localStorage.removeItem(CHAVE_DA_SESSAO);
    } catch (e) {
      // storage may be unavailable (file: pages, private modes): the session just is not kept
    }
  }

  function salvarHistorico() {
    try {
      if (Object.keys(estado.historico).length === 0) window.localStorage.removeItem(CHAVE_DO_HISTORICO);
      else
        window.localStorage.setItem(
          CHAVE_DO_HISTORICO,
          JSON.stringify({ historico: estado.historico, contador: contadores.mensagem })
        );
    } catch (e) {
      // not kept; the chats live as long as this load
    }
  }

  function historicoSalvo() {
    try {
      var salvo = JSON.parse(window.localStorage.getItem(CHAVE_DO_HISTORICO) || 'null');
      if (!salvo || typeof salvo.historico !== 'object') return;
      estado.historico = salvo.historico;
      // Ids of this load never repeat a kept one.
      contadores.mensagem = Math.max(contadores.mensagem, Number(salvo.contador) || 0);
      Object.keys(estado.historico).forEach(function (chatId) {
        var c = conversa(chatId);
        estado.historico[chatId].forEach(function (m) {
          c.mensagens.push({ chave: m.id, deMim: m.id.fromMe, tipo: m.type, texto: m.type === 'chat' ? m.body : m.caption || '', autor: null });
        });
      });
    } catch (e) {
      estado.historico = {};
    }
  }

  // A message as WA-JS's getMessages gives it (a serialized model: plain ids, no derived flags).
  function guardarNoHistorico(chatId, chave, campos) {
    var bruta = {
      id: { fromMe: chave.fromMe, remote: chatId, id: chave.id, _serialized: chave._serialized },
      from: { _serialized: campos.de },
      to: { _serialized: campos.para },
      type: campos.type,
      body: campos.body,
      t: campos.t
    };
    if (campos.caption !== undefined) bruta.caption = campos.caption;
    if (campos.filename !== undefined) bruta.filename = campos.filename;
    (estado.historico[chatId] = estado.historico[chatId] || []).push(bruta);
    if (!campos.emLote) salvarHistorico();
  }

  function idDoChat(chatId) {
    return chatId && typeof chatId === 'object' && chatId._serialized ? chatId._serialized : String(chatId);
  }

  // WA-JS's chat.list: the chats, newest activity first; onlyUsers leaves groups and status out.
  function listarConversas(opcoes) {
    return Promise.resolve().then(function () {
      exigirLogin('listar conversas');
      var o = opcoes || {};
      var ids = Object.keys(estado.historico).filter(function (id) {
        return !o.onlyUsers || /@(c\.us|lid)$/.test(id);
      });
      var ultima = function (id) {
        var lista = estado.historico[id];
        return lista.length ? lista[lista.length - 1].t : 0;
      };
      ids.sort(function (a, b) {
        return ultima(b) - ultima(a);
      });
      return ids.map(function (id) {
        return { id: new Wid(id), t: ultima(id) };
      });
    });
  }

  // WA-JS's chat.getMessages: the chat's last `count` messages (-1: all), oldest first.
  function lerMensagens(chatId, opcoes) {
    return Promise.resolve().then(function () {
      exigirLogin('ler mensagens');
      var lista = estado.historico[idDoChat(chatId)];
      if (!lista) throw erroWpp('chat_not_found', 'simulado: conversa nao encontrada: ' + idDoChat(chatId));
      var o = opcoes || {};
      var quantas = typeof o.count === 'number' ? o.count : 20;
      var escolhidas = quantas < 0 ? lista : lista.slice(Math.max(0, lista.length - quantas));
      return copiar(escolhidas);
    });
  }

  // Messages that arrived while the client was closed: in the chats, with no event (nobody was
  // listening). Each `{ de, texto, tipo, origem, comoLid, t }`; oldest first when `t` is missing.
  function chegaramComOClienteFechado(lista) {
    exigirLogin('receber mensagens');
    var itens = typeof lista === 'number' ? padraoDoFechado(lista) : lista || [];
    var agora = agoraEmSegundos();
    // Backdated a second apart, but never to before what the phone already held: a client
    // started again within seconds would rightly take those for old news.
    var piso = 0;
    Object.keys(estado.historico).forEach(function (id) {
      estado.historico[id].forEach(function (m) {
        if (typeof m.t === 'number' && m.t >= piso) piso = m.t + 1;
      });
    });
    var ids = itens.map(function (item, i) {
      var o = Object.assign({}, item);
      if (o.t === undefined) o.t = Math.max(agora - (itens.length - i), piso + i);
      o.silenciosa = true;
      o.emLote = true;
      return receberMensagem(o);
    });
    salvarHistorico();
    desenhar();
    return ids;
  }

  function padraoDoFechado(n) {
    var itens = [];
    for (var i = 1; i <= n; i++)
      itens.push({ de: '55119555' + ('0000' + i).slice(-5), texto: 'Chegou com o cliente fechado ' + i });
    return itens;
  }

  // `comClienteFechado=N`: N such messages once the account is logged in, once per profile for
  // each value (a second start with the same address adds nothing).
  function aplicarFechado() {
    var n = Number(parametros.comClienteFechado);
    if (parametros.comClienteFechado === undefined || !isFinite(n) || n <= 0 || !estado.autenticada) return;
    var marca = CHAVE_DO_FECHADO + parametros.comClienteFechado;
    try {
      if (window.localStorage.getItem(marca)) return;
      window.localStorage.setItem(marca, '1');
    } catch (e) {
      // without storage, every load adds them
    }
    chegaramComOClienteFechado(Math.floor(n));
  }

  function sessaoSalva() {
    try {
      var texto = window.localStorage.getItem(CHAVE_DA_SESSAO);
      var sessao = texto ? JSON.parse(texto) : null;
      return sessao && sessao.eu ? sessao : null;
    } catch (e) {
      return null;
    }
  }

  function exigirLogin(acao) {
    if (!estado.autenticada) throw new Error('simulado: ' + acao + ' precisa de uma conta conectada');
  }

  // ---------------------------------------------------------------- events

  function on(nome, fn) {
    (ouvintes[nome] = ouvintes[nome] || []).push(fn);
    return {
      off: function () {
        off(nome, fn);
      }
    };
  }

  function off(nome, fn) {
    var lista = ouvintes[nome] || [];
    var i = lista.indexOf(fn);
    if (i >= 0) lista.splice(i, 1);
  }

  function emitir(nome, dados) {
    anotar(nome, dados);
    (ouvintes[nome] || []).slice().forEach(function (fn) {
      try {
        fn(dados);
      } catch (e) {
        // a faulty listener must not stop the others, like WA-JS's own emitter
        if (window.console) window.console.error(e);
      }
    });
    desenharPainel();
  }

  function resumo(dados) {
    if (dados === undefined) return '';
    if (dados && typeof dados === 'object') {
      if (dados.fullCode) return dados.fullCode.slice(0, 18) + '…';
      if (dados.id && dados.from) return String(dados.from) + ' ' + (dados.type || '');
      if (dados.ids) return 'ack ' + dados.ack + ' · ' + dados.ids.length + ' msg';
      if (dados.peerJid) return String(dados.peerJid) + (dados.isVideo ? ' (vídeo)' : '');
    }
    try {
      return JSON.stringify(dados);
    } catch (e) {
      return String(dados);
    }
  }

  function anotar(nome, dados) {
    estado.registro.unshift({ quando: new Date().toISOString().slice(11, 19), nome: nome, resumo: resumo(dados) });
    if (estado.registro.length > MAXIMO_NO_REGISTRO) estado.registro.length = MAXIMO_NO_REGISTRO;
  }

  // ---------------------------------------------------------------- session flow

  function novoQr() {
    contadores.qr += 1;
    var ref = '2@SIMULADO' + contadores.qr + 'REF' + Date.now().toString(36).toUpperCase();
    return {
      type: 'multidevice',
      ref: ref,
      fullCode: ref + ',c2ltdWxhZG8tcnVpZG8=,c2ltdWxhZG8taWRlbnRpZGFkZQ==,c2ltdWxhZG8tc2VncmVkbw=='
    };
  }

  function mostrarQr() {
    if (estado.autenticada) throw new Error('simulado: a conta ja esta conectada; saia antes de pedir um QR');
    var codigo = novoQr();
    estado.tela = 'qr';
    estado.qr = codigo;
    Stream.mode = 'QR';
    Socket.state = 'CONNECTED';
    desenhar();
    emitir('conn.auth_code_change', codigo);
    return codigo.fullCode;
  }

  function entrar(numero) {
    estado.autenticada = true;
    estado.eu = soDigitos(numero) || NUMERO_PADRAO;
    estado.qr = null;
    estado.motivoDaSaida = null;
    salvarSessao();
    if (Object.keys(estado.historico).length === 0) historicoSalvo();
    aplicarFechado();
  }

  function escanear(opcoes) {
    var o = opcoes || {};
    if (estado.autenticada) throw new Error('simulado: a conta ja esta conectada');
    if (estado.tela !== 'qr' || !estado.qr) throw new Error('simulado: nao ha QR na tela para escanear');
    entrar(o.numero || parametros.numero);
    estado.tela = 'sincronizando';
    estado.principalPronta = false;
    Stream.mode = 'SYNCING';
    Socket.state = 'CONNECTED';
    desenhar();
    if (!o.silencioso) {
      emitir('conn.auth_code_change', null);
      emitir('conn.authenticated');
      emitir('conn.main_init');
    }
    if (o.sincronizar) sincronizar({ silencioso: o.silencioso });
    return estado.eu;
  }

  function sincronizar(opcoes) {
    var o = opcoes || {};
    exigirLogin('sincronizar');
    estado.tela = 'principal';
    estado.principalPronta = true;
    Stream.mode = 'MAIN';
    Socket.state = 'CONNECTED';
    desenhar();
    if (!o.silencioso) {
      emitir('conn.main_loaded');
      emitir('conn.main_ready');
      emitir('conn.online', true);
    }
    aoFicarNoAr();
  }

  // WhatsApp Web's "open in another window" screen: logged in, socket not launched.
  function travarNaEscolha(opcoes) {
    var o = opcoes || {};
    if (!estado.autenticada) entrar(o.numero || parametros.numero);
    estado.tela = 'escolha';
    estado.principalPronta = false;
    Stream.mode = 'CONFLICT';
    Socket.state = 'UNLAUNCHED';
    var rota = o.openStream || 'funciona';
    if (rota === 'ausente') delete Socket.openStream;
    else if (rota === 'falha') Socket.openStream = abrirStreamQueFalha;
    else Socket.openStream = abrirStream;
    desenhar();
  }

  function usarAqui() {
    if (estado.tela !== 'escolha') return;
    Socket.state = 'CONNECTED';
    Socket.openStream = abrirStream;
    estado.tela = 'sincronizando';
    Stream.mode = 'SYNCING';
    desenhar();
    sincronizar();
  }

  function abrirStream() {
    usarAqui();
  }

  function abrirStreamQueFalha() {
    throw new Error('simulado: openStream falhou');
  }

  function reiniciarSessao() {
    estado.autenticada = false;
    estado.principalPronta = false;
    estado.eu = null;
    estado.conversas = [];
    estado.conversaAberta = null;
    estado.chamadas = [];
    estado.historico = {};
    salvarSessao();
    salvarHistorico();
  }

  function sair(opcoes) {
    var o = opcoes || {};
    var motivo = o.motivo || null;
    if (motivo) emitir('conn.logout_reason', motivo);
    reiniciarSessao();
    definirNaoLidas(0);
    estado.motivoDaSaida = motivo || 'sem motivo informado';
    emitir('conn.logout');
    if (o.requireAuth) emitir('conn.require_auth');
    return depoisDeSair();
  }

  function depoisDeSair() {
    if (estado.recarregarAoSair) {
      estado.tela = 'qr';
      estado.qr = null;
      Stream.mode = 'QR';
      desenhar();
      setTimeout(function () {
        window.location.reload();
      }, ATRASO_DA_RECARGA_MS);
      return null;
    }
    return mostrarQr();
  }

  // The phone unlinked this device: WhatsApp Web only asks for a new login.
  function pedirLogin() {
    reiniciarSessao();
    estado.motivoDaSaida = 'aparelho desconectado pelo celular';
    emitir('conn.require_auth');
    return depoisDeSair();
  }

  function definirCarregado(sim) {
    estado.carregado = sim !== false;
    desenhar();
  }

  // ---------------------------------------------------------------- conversations

  function conversa(id, nome) {
    for (var i = 0; i < estado.conversas.length; i++) {
      if (estado.conversas[i].id === id) {
        var c = estado.conversas.splice(i, 1)[0];
        estado.conversas.unshift(c);
        return c;
      }
    }
    var nova = { id: id, nome: nome || id.split('@')[0], mensagens: [] };
    estado.conversas.unshift(nova);
    return nova;
  }

  // WA-JS's chat.openChatBottom: the conversation with that chat shows (made when it is new).
  function abrirConversaPeloMotor(chatId) {
    var id = chatId && chatId._serialized ? chatId._serialized : String(chatId);
    if (!/@(c\.us|g\.us|lid)$/.test(id)) return Promise.reject(Object.assign(new Error('invalid_chat_id'), { code: 'invalid_chat_id' }));
    conversa(id);
    estado.conversaAberta = id;
    desenhar();
    return Promise.resolve(true);
  }

  function lidDe(telefone) {
    for (var lid in estado.contatos) {
      if (estado.contatos[lid] === telefone) return lid;
    }
    contadores.lid += 1;
    var digitos = soDigitos(telefone).split('').reverse().join('');
    var lid = ('19' + contadores.lid + digitos + '000000').slice(0, 15) + '@lid';
    estado.contatos[lid] = telefone;
    return lid;
  }

  var TIPOS_RECEBIDOS = {
    texto: { type: 'chat', midia: false },
    imagem: { type: 'image', midia: true },
    video: { type: 'video', midia: true },
    documento: { type: 'document', midia: true },
    audio: { type: 'ptt', midia: true },
    figurinha: { type: 'sticker', midia: true },
    localizacao: { type: 'location', midia: false }
  };

  function receberMensagem(opcoes) {
    var o = opcoes || {};
    exigirLogin('receber mensagens');
    var telefone = idDeTelefone(o.de || '5511912345678');
    var remetente = o.comoLid ? (/@lid$/.test(telefone) ? telefone : lidDe(telefone)) : telefone;
    var tipo = TIPOS_RECEBIDOS[o.tipo || 'texto'] || TIPOS_RECEBIDOS.texto;
    var origem = o.origem || 'conversa'; // conversa | grupo | status
    var de = origem === 'grupo' ? '120363000000000001@g.us' : origem === 'status' ? 'status@broadcast' : remetente;
    var texto = o.texto == null ? (tipo.type === 'chat' ? 'Olá!' : '') : String(o.texto);

    var chave = chaveDeMensagem(false, de, novoIdDeMensagem());
    var msg = {
      id: chave,
      from: new Wid(de),
      to: new Wid(estado.eu + '@c.us'),
      author: origem === 'conversa' ? undefined : new Wid(remetente),
      type: tipo.type,
      body: tipo.type === 'chat' ? texto : '',
      caption: tipo.type !== 'chat' && texto ? texto : undefined,
      filename: tipo.type === 'document' ? o.nomeArquivo || 'arquivo.pdf' : undefined,
      t: typeof o.t === 'number' ? o.t : agoraEmSegundos(),
      isNewMsg: true,
      isMedia: tipo.midia,
      isGroupMsg: origem === 'grupo',
      isStatusV3: origem === 'status'
    };
    var nome = origem === 'grupo' ? 'Grupo de clientes' : origem === 'status' ? 'Status' : null;
    if (!nome && /@lid$/.test(de)) nome = (estado.contatos[de] ? '+' + estado.contatos[de].split('@')[0] : de.split('@')[0]) + ' (LID)';
    var c = conversa(de, nome);
    c.mensagens.push({ chave: chave, deMim: false, tipo: tipo.type, texto: texto, autor: origem === 'conversa' ? null : remetente });
    guardarNoHistorico(de, chave, { de: de, para: estado.eu + '@c.us', type: msg.type, body: msg.body, caption: msg.caption, filename: msg.filename, t: msg.t, emLote: o.emLote });
    if (!o.emLote) desenhar();
    if (!o.silenciosa) {
      emitir('chat.new_message', msg);
      // As WhatsApp Web does once it may: a desktop notice of the new message.
      if (window.Notification && Notification.permission === 'granted') {
        try {
          new Notification(c.nome, { body: texto });
        } catch (e) {
          // A browser without page notifications shows none.
        }
      }
    }
    return chave._serialized;
  }

  function registrarEnvio(chatId, registro) {
    var chave = chaveDeMensagem(true, chatId, novoIdDeMensagem());
    registro.id = chave._serialized;
    registro.chatId = chatId;
    registro.ack = 0;
    registro.chave = chave;
    estado.enviadas.push(registro);
    conversa(chatId).mensagens.push({ chave: chave, deMim: true, tipo: registro.tipo, texto: registro.texto || registro.legenda || '', registro: registro });
    guardarNoHistorico(chatId, chave, {
      de: estado.eu + '@c.us',
      para: chatId,
      type: registro.tipo,
      body: registro.tipo === 'chat' ? registro.texto : '',
      caption: registro.legenda,
      filename: registro.nomeArquivo,
      t: agoraEmSegundos()
    });
    desenhar();
    return registro;
  }

  function validarChat(chatId) {
    var id = chatId && typeof chatId === 'object' && chatId._serialized ? chatId._serialized : chatId;
    if (typeof id !== 'string' || !/^[0-9]+(-[0-9]+)?@(c\.us|lid|g\.us)$/.test(id)) {
      throw erroWpp('invalid_chat_id', 'Invalid chat id: ' + String(id));
    }
    return id;
  }

  // A send resolves with { id, ack, from, to }; with waitForAck it waits for the
  // server's acknowledgement (automatic unless turned off).
  function concluirEnvio(registro, esperar) {
    var resposta = function () {
      return { id: registro.id, ack: registro.ack, from: estado.eu + '@c.us', to: registro.chatId };
    };
    var falha = estado.proximoEnvio;
    estado.proximoEnvio = null;
    if (falha && falha.semId) {
      return Promise.resolve({ ack: 0, from: estado.eu + '@c.us', to: registro.chatId });
    }
    var promessa = esperar
      ? new Promise(function (resolver) {
          esperasDeAck.push({ id: registro.id, resolver: resolver });
        }).then(resposta)
      : Promise.resolve(resposta());
    if (estado.ackAutomatico) {
      Promise.resolve().then(function () {
        if (registro.ack < 1) confirmar([registro.id], 1);
      });
    }
    return promessa;
  }

  function antesDeEnviar() {
    if (!estado.autenticada) throw erroWpp('not_authenticated', 'simulado: a conta nao esta conectada');
    var falha = estado.proximoEnvio;
    if (falha && falha.erro) {
      estado.proximoEnvio = null;
      throw erroWpp(falha.codigo || 'send_failed', falha.erro);
    }
  }

  function sendTextMessage(chatId, conteudo, opcoes) {
    return Promise.resolve().then(function () {
      antesDeEnviar();
      var id = validarChat(chatId);
      var o = opcoes || {};
      var registro = registrarEnvio(id, { tipo: 'chat', texto: String(conteudo), opcoes: copiar(o) });
      return concluirEnvio(registro, o.waitForAck === true);
    });
  }

  var TIPOS_DE_ARQUIVO = ['image', 'video', 'document', 'audio', 'sticker', 'auto-detect'];

  function sendFileMessage(chatId, conteudo, opcoes) {
    return Promise.resolve().then(function () {
      antesDeEnviar();
      var id = validarChat(chatId);
      var o = opcoes || {};
      var partes = /^data:([^;,]+);base64,(.*)$/.exec(typeof conteudo === 'string' ? conteudo : '');
      if (!partes) throw erroWpp('invalid_file', 'simulado: o conteudo nao e um data URL em base64');
      try {
        window.atob(partes[2]);
      } catch (e) {
        throw erroWpp('invalid_file', 'simulado: base64 invalido no data URL');
      }
      if (TIPOS_DE_ARQUIVO.indexOf(o.type) < 0) throw erroWpp('invalid_type', 'simulado: tipo de arquivo desconhecido: ' + o.type);
      var registro = registrarEnvio(id, {
        tipo: o.type,
        mime: partes[1],
        bytes: Math.floor((partes[2].length * 3) / 4),
        legenda: o.caption,
        nomeArquivo: o.filename,
        opcoes: copiar(o)
      });
      return concluirEnvio(registro, o.waitForAck === true);
    });
  }

  function copiar(valor) {
    try {
      return JSON.parse(JSON.stringify(valor));
    } catch (e) {
      return {};
    }
  }

  // Raises the acknowledgement of the seller's messages; one event per chat, like WA-JS.
  function confirmar(ids, nivel) {
    var n = Number(nivel);
    var alvo = ids == null ? null : [].concat(ids);
    var porConversa = {};
    var ordem = [];
    estado.enviadas.forEach(function (r) {
      var escolhida = alvo ? alvo.indexOf(r.id) >= 0 : r.ack < n;
      if (!escolhida || r.ack >= n) return;
      r.ack = n;
      if (!porConversa[r.chatId]) {
        porConversa[r.chatId] = [];
        ordem.push(r.chatId);
      }
      porConversa[r.chatId].push(r);
    });
    var confirmadas = [];
    ordem.forEach(function (chatId) {
      var registros = porConversa[chatId];
      emitir('chat.msg_ack_change', {
        ack: n,
        chat: new Wid(chatId),
        ids: registros.map(function (r) {
          return r.chave;
        })
      });
      registros.forEach(function (r) {
        confirmadas.push(r.id);
      });
    });
    if (n >= 1) {
      esperasDeAck = esperasDeAck.filter(function (espera) {
        if (confirmadas.indexOf(espera.id) < 0) return true;
        espera.resolver();
        return false;
      });
    }
    desenhar();
    return confirmadas;
  }

  // ---------------------------------------------------------------- calls

  function tocarChamada(opcoes) {
    var o = opcoes || {};
    exigirLogin('receber chamadas');
    var telefone = idDeTelefone(o.de || '5511912345678');
    var quem = o.comoLid ? (/@lid$/.test(telefone) ? telefone : lidDe(telefone)) : telefone;
    contadores.chamada += 1;
    var id = 'SIMCALL' + ('00000000' + contadores.chamada.toString(16).toUpperCase()).slice(-8);
    var chamada = { id: id, de: quem, video: !!o.video, grupo: !!o.grupo, estado: 'tocando', t: agoraEmSegundos() };
    estado.chamadas.unshift(chamada);
    desenhar();
    emitir('call.incoming_call', {
      id: id,
      isGroup: chamada.grupo,
      isVideo: chamada.video,
      offerTime: chamada.t,
      sender: new Wid(quem),
      peerJid: new Wid(quem)
    });
    return id;
  }

  function acharChamada(id) {
    for (var i = 0; i < estado.chamadas.length; i++) if (estado.chamadas[i].id === id) return estado.chamadas[i];
    return null;
  }

  function mudarChamada(id, novoEstado) {
    var chamada = acharChamada(id);
    if (!chamada) throw new Error('simulado: chamada desconhecida: ' + id);
    chamada.estado = novoEstado;
    desenhar();
  }

  // Like WA-JS: without an id it rejects whichever call is ringing.
  function rejeitarChamada(callId) {
    return Promise.resolve().then(function () {
      var chamada = null;
      if (callId) chamada = acharChamada(callId);
      else {
        for (var i = 0; i < estado.chamadas.length; i++) {
          if (estado.chamadas[i].estado === 'tocando') {
            chamada = estado.chamadas[i];
            break;
          }
        }
      }
      if (!chamada || chamada.estado === 'encerrada' || chamada.estado === 'recusada') {
        throw erroWpp('call_not_found', 'Call ' + (callId || '<empty>') + ' not found');
      }
      if (chamada.estado !== 'tocando') {
        throw erroWpp('call_is_not_incoming_ring', 'Call ' + (callId || '<empty>') + ' is not incoming ring');
      }
      chamada.estado = 'recusada';
      desenhar();
      return true;
    });
  }

  // ---------------------------------------------------------------- contacts

  function queryWidExists(contactId) {
    return Promise.resolve().then(function () {
      var id = contactId && contactId._serialized ? contactId._serialized : String(contactId);
      var m = /^([0-9]+)@(c\.us|lid)$/.exec(id);
      if (!m) throw erroWpp('invalid_wid', 'Invalid WID value for ' + id);
      var digitos = m[1];
      var conhecido = estado.numeros[digitos];
      var existe = conhecido ? conhecido.existe : digitos.length >= 10 && digitos.length <= 15;
      if (!existe) return null;
      return { wid: new Wid(digitos + '@' + m[2]), biz: !!(conhecido && conhecido.business) };
    });
  }

  function pnLidWid(serializado) {
    var partes = serializado.split('@');
    return { id: partes[0], server: partes[1], _serialized: serializado };
  }

  function getPnLidEntry(contactId) {
    return Promise.resolve().then(function () {
      if (estado.falharBuscaDeLid) throw erroWpp('lid_lookup_failed', 'simulado: falha na busca do LID');
      var id = contactId && contactId._serialized ? contactId._serialized : String(contactId);
      if (/@lid$/.test(id)) {
        var telefone = estado.contatos[id];
        var entrada = { lid: pnLidWid(id), contact: { name: 'Contato simulado' } };
        if (telefone) entrada.phoneNumber = pnLidWid(telefone);
        return entrada;
      }
      if (/@c\.us$/.test(id)) {
        var resultado = { phoneNumber: pnLidWid(id) };
        for (var lid in estado.contatos) if (estado.contatos[lid] === id) resultado.lid = pnLidWid(lid);
        return resultado;
      }
      throw erroWpp('invalid_wid_for_get_pn_lid_entry', 'Invalid wid for getPnLidEntry: ' + id);
    });
  }

  // ---------------------------------------------------------------- the fake WPP

  var wppSimulado = {
    on: on,
    off: off,
    conn: {
      isAuthenticated: function () {
        return estado.autenticada;
      },
      isMainReady: function () {
        return estado.principalPronta;
      },
      isRegistered: function () {
        return estado.autenticada;
      },
      getMyUserId: function () {
        return estado.autenticada ? new Wid(estado.eu + '@c.us') : undefined;
      },
      getAuthCode: function () {
        return Promise.resolve(!estado.autenticada && estado.tela === 'qr' && estado.qr ? estado.qr : null);
      },
      logout: function () {
        return Promise.resolve().then(function () {
          if (estado.autenticada) sair({ motivo: 'user_initiated' });
          return true;
        });
      }
    },
    chat: {
      list: listarConversas,
      getMessages: lerMensagens,
      sendTextMessage: sendTextMessage,
      sendFileMessage: sendFileMessage,
      openChatBottom: abrirConversaPeloMotor
    },
    contact: {
      queryWidExists: queryWidExists,
      getPnLidEntry: getPnLidEntry
    },
    call: {
      reject: rejeitarChamada
    },
    whatsapp: {
      Stream: Stream,
      Socket: Socket
    },
    simulado: true,
    version: 'simulado'
  };
  Object.defineProperty(wppSimulado, 'isReady', {
    enumerable: true,
    get: function () {
      return estado.carregado;
    }
  });

  // ---------------------------------------------------------------- the document title

  // WhatsApp Web counts unread chats in its title: "(3) WhatsApp", plain "WhatsApp" for none.
  function definirNaoLidas(n) {
    var quantas = Math.max(0, Math.floor(Number(n)) || 0);
    document.title = quantas > 0 ? '(' + quantas + ') WhatsApp' : 'WhatsApp';
    return document.title;
  }

  function definirTitulo(texto) {
    document.title = String(texto);
    return document.title;
  }

  // `naoLidas=N` shows N in the title once the number is on the air; `sairApos=MS` logs out
  // (with `motivo`, when given) MS ms after it first goes on the air in this load; `travarApos=MS`
  // hangs the page's script thread for good MS ms after that, once per profile (the reload that
  // follows stays responsive).
  var saidaAgendada = false;
  var travaAgendada = false;
  var MARCA_DA_TRAVA = 'miru-simulado-travou';
  function agendarTrava() {
    var atraso = Number(parametros.travarApos);
    if (travaAgendada || parametros.travarApos === undefined || !isFinite(atraso)) return;
    if (localStorage.getItem(MARCA_DA_TRAVA)) return;
    travaAgendada = true;
    setTimeout(function () {
      localStorage.setItem(MARCA_DA_TRAVA, '1');
      for (;;) { /* a page that never answers again */ }
    }, Math.max(0, atraso));
  }
  // `mensagemACada=MS`: a customer writes every MS milliseconds once the number is on the air.
  var mensagensAgendadas = false;
  function agendarMensagens() {
    var intervalo = Number(parametros.mensagemACada);
    if (mensagensAgendadas || parametros.mensagemACada === undefined || !isFinite(intervalo) || intervalo <= 0) return;
    mensagensAgendadas = true;
    setInterval(function () {
      if (estado.autenticada && estado.tela === 'principal') receberMensagem({ de: '5511912345678', texto: 'Ainda tem em azul?' });
    }, intervalo);
  }
  // `rajada=N&rajadaApos=MS`: MS ms after first going on the air, N customers write (one message
  // each, from 55119556 00001…, "Rajada 1"…), 10 every 100 ms (a page may post 200 a second), once
  // per profile: a restart adds none. The pace comes from a worker's clock: a hidden view's own
  // timers are slowed down to about one a second and less.
  var MARCA_DA_RAJADA = 'whatsapp-simulado:rajada';
  var rajadaAgendada = false;
  function relogioDeFundo(ms, aCada) {
    var codigo = 'setInterval(function () { postMessage(0); }, ' + ms + ');';
    try {
      var trabalhador = new Worker(URL.createObjectURL(new Blob([codigo], { type: 'text/javascript' })));
      trabalhador.onmessage = aCada;
      return function () { trabalhador.terminate(); };
    } catch (e) {
      var id = setInterval(aCada, ms);
      return function () { clearInterval(id); };
    }
  }
  function agendarRajada() {
    var n = Math.floor(Number(parametros.rajada));
    if (rajadaAgendada || !(n > 0) || localStorage.getItem(MARCA_DA_RAJADA)) return;
    rajadaAgendada = true;
    var inicio = Date.now() + Math.max(0, Number(parametros.rajadaApos) || 0);
    var feitas = 0;
    var parar = relogioDeFundo(100, function () {
      if (Date.now() < inicio) return;
      if (!estado.autenticada || estado.tela !== 'principal') return parar();
      if (feitas === 0) localStorage.setItem(MARCA_DA_RAJADA, '1');
      for (var i = 0; i < 10 && feitas < n; i++) {
        feitas++;
        receberMensagem({ de: '55119556' + ('0000' + feitas).slice(-5), texto: 'Rajada ' + feitas, emLote: true });
      }
      salvarHistorico();
      desenhar();
      if (feitas >= n) parar();
    });
  }
  function aoFicarNoAr() {
    agendarTrava();
    agendarMensagens();
    agendarRajada();
    if (parametros.naoLidas !== undefined) definirNaoLidas(parametros.naoLidas);
    var atraso = Number(parametros.sairApos);
    if (saidaAgendada || parametros.sairApos === undefined || !isFinite(atraso)) return;
    saidaAgendada = true;
    setTimeout(function () {
      if (estado.autenticada) sair({ motivo: parametros.motivo || null });
      desenhar();
    }, Math.max(0, atraso));
  }

  // ---------------------------------------------------------------- driver for tests

  window.simulado = {
    estado: function () {
      return {
        tela: estado.tela,
        carregado: estado.carregado,
        autenticada: estado.autenticada,
        principalPronta: estado.principalPronta,
        modo: Stream.mode,
        socket: Socket.state,
        eu: estado.eu,
        qr: estado.qr ? estado.qr.fullCode : null,
        conversaAberta: estado.conversaAberta
      };
    },
    mostrarQr: mostrarQr,
    escanear: escanear,
    sincronizar: sincronizar,
    travarNaEscolha: travarNaEscolha,
    sair: sair,
    pedirLogin: pedirLogin,
    definirNaoLidas: definirNaoLidas,
    definirTitulo: definirTitulo,
    definirCarregado: definirCarregado,
    receberMensagem: receberMensagem,
    chegaramComOClienteFechado: chegaramComOClienteFechado,
    definirContato: function (lid, telefone) {
      estado.contatos[lid] = telefone == null ? null : idDeTelefone(telefone);
    },
    falharBuscaDeLid: function (sim) {
      estado.falharBuscaDeLid = sim !== false;
    },
    definirNumero: function (numero, info) {
      var i = info || {};
      estado.numeros[soDigitos(numero)] = { existe: i.existe !== false, business: !!i.business };
    },
    proximoEnvio: function (comportamento) {
      estado.proximoEnvio = comportamento || null;
    },
    recarregarAoSair: function (sim) {
      estado.recarregarAoSair = sim !== false;
    },
    ackAutomatico: function (sim) {
      estado.ackAutomatico = sim !== false;
    },
    confirmar: confirmar,
    enviadas: function () {
      return estado.enviadas.map(function (r) {
        var copia = copiar(r);
        delete copia.chave;
        return copia;
      });
    },
    tocarChamada: tocarChamada,
    encerrarChamada: function (id) {
      mudarChamada(id, 'encerrada');
    },
    atenderNoCelular: function (id) {
      mudarChamada(id, 'atendida');
    },
    chamadas: function () {
      return copiar(estado.chamadas);
    },
    emitir: emitir,
    registro: function () {
      return copiar(estado.registro);
    },
    wpp: wppSimulado
  };

  // ---------------------------------------------------------------- drawing

  var app;
  var painel;
  var raizDoPainel;
  var sincronizarSozinho = true;
  var painelAberto = parametros.painel !== '0';

  function el(tag, atributos, filhos) {
    var no = document.createElement(tag);
    if (atributos) {
      for (var nome in atributos) {
        var valor = atributos[nome];
        if (valor === undefined || valor === null || valor === false) continue;
        if (nome === 'texto') no.textContent = valor;
        else if (nome.slice(0, 2) === 'on') no.addEventListener(nome.slice(2), valor);
        else if (nome === 'classe') no.className = valor;
        else no.setAttribute(nome, valor === true ? '' : valor);
      }
    }
    (filhos || []).forEach(function (f) {
      if (f != null) no.appendChild(typeof f === 'string' ? document.createTextNode(f) : f);
    });
    return no;
  }

  function svg(tag, atributos) {
    var no = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (var nome in atributos) no.setAttribute(nome, atributos[nome]);
    return no;
  }

  // Not a scannable code: a stable picture of the text, so a person sees it change.
  function desenharQr(texto) {
    var n = 25;
    var figura = svg('svg', { viewBox: '0 0 ' + (n + 2) + ' ' + (n + 2), class: 'qr', role: 'img', 'aria-label': 'Código QR simulado' });
    figura.appendChild(svg('rect', { x: 0, y: 0, width: n + 2, height: n + 2, fill: '#fff' }));
    var h = 2166136261;
    function proximo() {
      for (var i = 0; i < texto.length; i++) {
        h ^= texto.charCodeAt(i);
        h = Math.imul(h, 16777619) >>> 0;
      }
      h ^= h >>> 13;
      return h;
    }
    function canto(x, y) {
      return (x < 7 && y < 7) || (x >= n - 7 && y < 7) || (x < 7 && y >= n - 7);
    }
    var caminho = '';
    for (var y = 0; y < n; y++) {
      for (var x = 0; x < n; x++) {
        var preto;
        if (canto(x, y)) {
          var cx = x < 7 ? x : x - (n - 7);
          var cy = y < 7 ? y : y - (n - 7);
          preto = cx === 0 || cx === 6 || cy === 0 || cy === 6 || (cx >= 2 && cx <= 4 && cy >= 2 && cy <= 4);
        } else {
          preto = (proximo() & 1) === 1;
        }
        if (preto) caminho += 'M' + (x + 1) + ' ' + (y + 1) + 'h1v1h-1z';
      }
    }
    figura.appendChild(svg('path', { d: caminho, fill: '#111b21' }));
    return figura;
  }

  function marcaDeAck(ack) {
    if (ack >= 3) return el('span', { classe: 'ack lida', title: 'Lida', texto: '✓✓' });
    if (ack === 2) return el('span', { classe: 'ack', title: 'Entregue', texto: '✓✓' });
    if (ack === 1) return el('span', { classe: 'ack', title: 'Enviada ao servidor', texto: '✓' });
    return el('span', { classe: 'ack pendente', title: 'Aguardando o servidor', texto: '···' });
  }

  var NOMES_DE_TIPO = { chat: '', image: 'Imagem', video: 'Vídeo', document: 'Documento', audio: 'Áudio', ptt: 'Áudio', sticker: 'Figurinha', location: 'Localização' };

  function telaCarregando() {
    return el('section', { classe: 'tela carregando' }, [
      el('div', { classe: 'logo', 'aria-hidden': 'true' }),
      el('h1', { texto: 'WhatsApp' }),
      el('div', { classe: 'barra' }, [el('div', { classe: 'progresso' })]),
      el('p', { classe: 'dica', texto: 'Carregando… (o WA-JS simulado ainda não está pronto)' })
    ]);
  }

  function telaQr() {
    return el('section', { classe: 'tela qr-tela' }, [
      el('div', { classe: 'cartao' }, [
        el('div', { classe: 'instrucoes' }, [
          el('h1', { texto: 'Use o WhatsApp no seu computador' }),
          el('ol', null, [
            el('li', { texto: 'Abra o WhatsApp no seu celular.' }),
            el('li', { texto: 'Toque em Mais opções ou Configurações e selecione Aparelhos conectados.' }),
            el('li', { texto: 'Toque em Conectar um aparelho e aponte o celular para esta tela.' })
          ]),
          estado.motivoDaSaida
            ? el('p', { classe: 'aviso', texto: 'A sessão anterior terminou: ' + estado.motivoDaSaida + '.' })
            : null,
          el('p', { classe: 'dica', texto: 'Simulador: use “Escanear QR” no painel de controles.' })
        ]),
        el('div', { classe: 'codigo' }, [
          estado.qr ? desenharQr(estado.qr.fullCode) : el('p', { texto: 'Gerando código…' }),
          estado.qr ? el('code', { classe: 'ref', texto: 'QR nº ' + contadores.qr }) : null
        ])
      ])
    ]);
  }

  function telaEscolha() {
    // Exactly two buttons on the whole page here: close, then use here.
    return el('section', { classe: 'tela escolha' }, [
      el('div', { classe: 'dialogo', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'titulo-escolha' }, [
        el('h1', { id: 'titulo-escolha', texto: 'O WhatsApp está aberto em outra janela' }),
        el('p', { texto: 'Clique em “Usar aqui” para usar o WhatsApp nesta janela.' }),
        el('div', { classe: 'acoes' }, [
          el('button', { type: 'button', classe: 'secundario', texto: 'Fechar', onclick: function () { anotar('tela', 'Fechar'); desenhar(); } }),
          el('button', { type: 'button', classe: 'primario', texto: 'Usar aqui', onclick: usarAqui })
        ])
      ])
    ]);
  }

  function telaSincronizando() {
    return el('section', { classe: 'tela carregando' }, [
      el('div', { classe: 'logo girando', 'aria-hidden': 'true' }),
      el('h1', { texto: 'Sincronizando mensagens' }),
      el('div', { classe: 'barra' }, [el('div', { classe: 'progresso indeterminado' })]),
      el('p', { classe: 'dica', texto: 'Conta ' + formatarNumero(estado.eu) + ' · modo do stream: ' + Stream.mode })
    ]);
  }

  function formatarNumero(digitos) {
    return digitos ? '+' + digitos : '—';
  }

  // As WhatsApp Web's: an editable box in the open chat's footer, spell-checked by the
  // browser. One per chat, kept across redraws, so what the seller typed stays.
  var camposDeEscrita = {};
  function campoDeEscrita(id) {
    if (!camposDeEscrita[id]) {
      camposDeEscrita[id] = el('div', {
        classe: 'escrita',
        contenteditable: 'true',
        role: 'textbox',
        spellcheck: 'true',
        'aria-label': 'Digite uma mensagem',
        'data-tab': '10',
        // Enter sends it from this number, as the seller's own message (Shift+Enter: a new line).
        onkeydown: function (ev) {
          if (ev.key !== 'Enter' || ev.shiftKey) return;
          ev.preventDefault();
          var texto = ev.currentTarget.textContent.trim();
          if (!texto) return;
          ev.currentTarget.textContent = '';
          sendTextMessage(id, texto, {}).catch(function () {});
        }
      });
    }
    return camposDeEscrita[id];
  }

  function telaPrincipal() {
    var aberta = null;
    estado.conversas.forEach(function (c) {
      if (c.id === estado.conversaAberta) aberta = c;
    });
    if (!aberta) aberta = estado.conversas[0] || null;

    var lista = el('nav', { classe: 'lista', 'aria-label': 'Conversas' }, [
      el('header', { classe: 'perfil' }, [
        el('strong', { texto: formatarNumero(estado.eu) }),
        el('span', { classe: 'selo', texto: 'conectado' })
      ])
    ]);
    if (estado.conversas.length === 0) lista.appendChild(el('p', { classe: 'vazio', texto: 'Nenhuma conversa ainda.' }));
    estado.conversas.forEach(function (c) {
      var ultima = c.mensagens[c.mensagens.length - 1];
      lista.appendChild(
        el(
          'a',
          {
            href: '#',
            classe: 'item' + (aberta && aberta.id === c.id ? ' ativo' : ''),
            onclick: function (ev) {
              ev.preventDefault();
              estado.conversaAberta = c.id;
              desenhar();
            }
          },
          [
            el('span', { classe: 'nome', texto: c.nome }),
            el('span', { classe: 'previa', texto: ultima ? (NOMES_DE_TIPO[ultima.tipo] || '') + ' ' + (ultima.texto || '') : '' })
          ]
        )
      );
    });

    var painelConversa = el('section', { id: 'main', classe: 'conversa', 'aria-label': 'Conversa aberta' });
    var chamadasTocando = estado.chamadas.filter(function (c) {
      return c.estado === 'tocando';
    });
    chamadasTocando.forEach(function (c) {
      painelConversa.appendChild(
        el('div', { classe: 'chamada', role: 'status', texto: (c.video ? 'Chamada de vídeo' : 'Chamada de voz') + ' de ' + c.de + ' — tocando' })
      );
    });
    if (!aberta) {
      painelConversa.appendChild(el('div', { classe: 'boas-vindas' }, [el('h2', { texto: 'WhatsApp Web (simulado)' }), el('p', { texto: 'Mensagens recebidas e enviadas aparecem aqui.' })]));
    } else {
      painelConversa.appendChild(el('header', { classe: 'cabecalho', texto: aberta.nome + ' · ' + aberta.id }));
      var mensagens = el('ol', { classe: 'mensagens' });
      aberta.mensagens.forEach(function (m) {
        mensagens.appendChild(
          el('li', { classe: 'bolha ' + (m.deMim ? 'minha' : 'deles') }, [
            m.autor ? el('span', { classe: 'autor', texto: m.autor }) : null,
            NOMES_DE_TIPO[m.tipo] ? el('span', { classe: 'tipo', texto: NOMES_DE_TIPO[m.tipo] }) : null,
            el('span', { classe: 'texto', texto: m.texto || '' }),
            m.deMim ? marcaDeAck(m.registro.ack) : null
          ])
        );
      });
      painelConversa.appendChild(mensagens);
      painelConversa.appendChild(el('footer', { classe: 'rodape' }, [campoDeEscrita(aberta.id)]));
    }
    return el('section', { classe: 'tela principal' }, [lista, painelConversa]);
  }

  function desenharApp() {
    if (!app) return;
    var tela;
    if (!estado.carregado) tela = telaCarregando();
    else if (estado.tela === 'escolha') tela = telaEscolha();
    else if (estado.tela === 'sincronizando') tela = telaSincronizando();
    else if (estado.tela === 'principal') tela = telaPrincipal();
    else tela = telaQr();
    // A redraw (a message came in) must not take the keyboard out of the composer.
    var focado = document.activeElement;
    app.replaceChildren(tela);
    if (focado && focado.className === 'escrita' && document.contains(focado)) focado.focus();
  }

  // ---------------------------------------------------------------- control panel
  // It lives in a shadow root so its buttons stay out of the page's own
  // document.querySelectorAll — the "use here" screen must show exactly two.

  var campos = {};

  function campo(nome, elemento) {
    campos[nome] = elemento;
    return elemento;
  }

  function valorDe(nome) {
    return campos[nome] ? campos[nome].value : '';
  }

  function marcado(nome) {
    return !!(campos[nome] && campos[nome].checked);
  }

  function acao(rotulo, fazer, extra) {
    return el('button', {
      type: 'button',
      classe: extra,
      texto: rotulo,
      onclick: function () {
        try {
          fazer();
        } catch (e) {
          anotar('erro', e.message);
          desenhar();
        }
      }
    });
  }

  function grupo(titulo, filhos) {
    return el('fieldset', null, [el('legend', { texto: titulo })].concat(filhos));
  }

  function rotulado(rotulo, controle) {
    return el('label', null, [el('span', { texto: rotulo }), controle]);
  }

  function caixa(nome, rotulo, marcadoInicial) {
    var entrada = campo(nome, el('input', { type: 'checkbox', checked: marcadoInicial ? true : null }));
    return el('label', { classe: 'caixa' }, [entrada, el('span', { texto: rotulo })]);
  }

  function escolhas(nome, opcoes) {
    return campo(
      nome,
      el(
        'select',
        null,
        opcoes.map(function (o) {
          return el('option', { value: o[0], texto: o[1] });
        })
      )
    );
  }

  function montarPainel() {
    var entradaNumero = campo('numero', el('input', { type: 'tel', value: parametros.numero || NUMERO_PADRAO, inputmode: 'numeric' }));
    var sozinho = el('input', { type: 'checkbox', checked: sincronizarSozinho ? true : null });
    sozinho.addEventListener('change', function () {
      sincronizarSozinho = sozinho.checked;
    });

    var corpo = el('div', { classe: 'corpo' }, [
      el('p', { classe: 'estado', id: 'estado' }),
      grupo('Sessão', [
        rotulado('Número da conta', entradaNumero),
        el('label', { classe: 'caixa' }, [sozinho, el('span', { texto: 'Sincronizar sozinho após escanear' })]),
        el('div', { classe: 'botoes' }, [
          acao('Terminar de carregar', function () { definirCarregado(true); }),
          acao('Novo QR', mostrarQr),
          acao('Escanear QR', function () {
            escanear({ numero: entradaNumero.value });
            if (sincronizarSozinho) {
              setTimeout(function () {
                if (estado.autenticada && estado.tela === 'sincronizando') sincronizar();
              }, ATRASO_DA_SINCRONIA_MS);
            }
          }, 'primario'),
          acao('Sincronizar', function () { sincronizar(); })
        ]),
        rotulado('Tela “usar aqui”', escolhas('rota', [['funciona', 'openStream funciona'], ['falha', 'openStream falha (botão)'], ['ausente', 'sem openStream (botão)']])),
        el('div', { classe: 'botoes' }, [acao('Travar em “usar aqui”', function () { travarNaEscolha({ numero: entradaNumero.value, openStream: valorDe('rota') }); })])
      ]),
      grupo('Receber mensagem', [
        rotulado('De', campo('de', el('input', { type: 'tel', value: '5511912345678' }))),
        rotulado('Tipo', escolhas('tipo', [['texto', 'Texto'], ['imagem', 'Imagem'], ['video', 'Vídeo'], ['documento', 'Documento'], ['audio', 'Áudio'], ['figurinha', 'Figurinha'], ['localizacao', 'Localização']])),
        rotulado('Onde', escolhas('origem', [['conversa', 'Conversa individual'], ['grupo', 'Grupo'], ['status', 'Status']])),
        rotulado('Texto ou legenda', campo('texto', el('input', { type: 'text', value: 'Oi, tudo bem? Quero saber o preço.' }))),
        caixa('comoLid', 'Remetente chega como LID', false),
        el('div', { classe: 'botoes' }, [
          acao('Receber', function () {
            receberMensagem({ de: valorDe('de'), tipo: valorDe('tipo'), origem: valorDe('origem'), texto: valorDe('texto'), comoLid: marcado('comoLid') });
          }, 'primario'),
          acao('Chegou com o cliente fechado', function () {
            chegaramComOClienteFechado([{ de: valorDe('de'), tipo: valorDe('tipo'), origem: valorDe('origem'), texto: valorDe('texto'), comoLid: marcado('comoLid') }]);
          })
        ])
      ]),
      grupo('Confirmar mensagens do vendedor', [
        rotulado('Mensagem', campo('alvoAck', el('select'))),
        el('div', { classe: 'botoes' }, [
          acao('✓ Servidor', function () { confirmarEscolhida(1); }),
          acao('✓✓ Entregue', function () { confirmarEscolhida(2); }),
          acao('✓✓ Lida', function () { confirmarEscolhida(3); })
        ]),
        caixa('ackAuto', 'Servidor confirma sozinho (✓)', true)
      ]),
      grupo('Chamada', [
        rotulado('De', campo('deChamada', el('input', { type: 'tel', value: '5511912345678' }))),
        caixa('video', 'Chamada de vídeo', false),
        caixa('lidChamada', 'Chega como LID', false),
        el('div', { classe: 'botoes' }, [
          acao('Tocar', function () { tocarChamada({ de: valorDe('deChamada'), video: marcado('video'), comoLid: marcado('lidChamada') }); }, 'primario'),
          acao('Quem ligou desistiu', function () {
            var tocando = estado.chamadas.filter(function (c) { return c.estado === 'tocando'; })[0];
            if (tocando) mudarChamada(tocando.id, 'encerrada');
          })
        ])
      ]),
      grupo('Título da página', [
        rotulado('Conversas não lidas', campo('naoLidas', el('input', { type: 'number', min: '0', value: '3' }))),
        rotulado('Título livre', campo('tituloLivre', el('input', { type: 'text', value: '(2) Fulano' }))),
        el('div', { classe: 'botoes' }, [
          acao('Mostrar no título', function () { definirNaoLidas(valorDe('naoLidas')); }, 'primario'),
          acao('Zerar', function () { definirNaoLidas(0); }),
          acao('Usar o título livre', function () { definirTitulo(valorDe('tituloLivre')); })
        ])
      ]),
      grupo('Sair', [
        rotulado('Motivo', escolhas('motivo', [['', 'sem motivo'], ['user_initiated', 'user_initiated'], ['account_locked', 'account_locked (banida)'], ['client_version_outdated', 'client_version_outdated'], ['unknown_companion', 'unknown_companion']])),
        caixa('requireAuth', 'Também pedir login (require_auth)', false),
        el('div', { classe: 'botoes' }, [
          acao('Sair', function () { sair({ motivo: valorDe('motivo'), requireAuth: marcado('requireAuth') }); }, 'perigo'),
          acao('Desconectado pelo celular', pedirLogin)
        ])
      ]),
      grupo('Eventos do WA-JS simulado', [el('ol', { classe: 'registro', id: 'registro' })])
    ]);

    campos.ackAuto.addEventListener('change', function () {
      estado.ackAutomatico = campos.ackAuto.checked;
    });

    var alternar = el('button', {
      type: 'button',
      classe: 'alternar',
      'aria-expanded': painelAberto ? 'true' : 'false',
      texto: 'Controles',
      onclick: function () {
        painelAberto = !painelAberto;
        desenharPainel();
      }
    });

    raizDoPainel.replaceChildren(
      el('link', { rel: 'stylesheet', href: 'estilo.css' }),
      el('div', { classe: 'painel' }, [alternar, corpo])
    );
  }

  function confirmarEscolhida(nivel) {
    var alvo = valorDe('alvoAck');
    confirmar(alvo ? [alvo] : null, nivel);
  }

  function desenharPainel() {
    if (!raizDoPainel) return;
    var caixaDoPainel = raizDoPainel.querySelector('.painel');
    caixaDoPainel.classList.toggle('fechado', !painelAberto);
    raizDoPainel.querySelector('.alternar').setAttribute('aria-expanded', painelAberto ? 'true' : 'false');
    painel.classList.toggle('fechado', !painelAberto);

    var real = window.__wppReal;
    raizDoPainel.querySelector('#estado').textContent =
      'Tela: ' + estado.tela + (estado.carregado ? '' : ' (carregando)') +
      ' · modo ' + Stream.mode + ' · socket ' + Socket.state +
      (estado.autenticada ? ' · conta ' + formatarNumero(estado.eu) : ' · sem login') +
      (real ? ' · WA-JS real ' + real + ' substituído' : '');

    var alvo = campos.alvoAck;
    var escolhido = alvo.value;
    alvo.replaceChildren(el('option', { value: '', texto: 'Todas abaixo do nível' }));
    estado.enviadas.forEach(function (r) {
      alvo.appendChild(el('option', { value: r.id, texto: (r.texto || r.legenda || r.tipo).slice(0, 24) + ' → ' + r.chatId.split('@')[0] + ' (ack ' + r.ack + ')' }));
    });
    alvo.value = escolhido;
    campos.ackAuto.checked = estado.ackAutomatico;

    var registro = raizDoPainel.querySelector('#registro');
    registro.replaceChildren.apply(
      registro,
      estado.registro.map(function (r) {
        return el('li', null, [el('time', { texto: r.quando }), ' ', el('strong', { texto: r.nome }), r.resumo ? ' ' + r.resumo : '']);
      })
    );
  }

  function desenhar() {
    desenharApp();
    desenharPainel();
  }

  // ---------------------------------------------------------------- start

  function estadoInicial() {
    var inicio = parametros.inicio;
    var salva = sessaoSalva();
    if (inicio === 'carregando') estado.carregado = false;
    if (inicio === 'conectada' || (!inicio && salva) || (inicio === 'carregando' && salva)) {
      entrar(parametros.numero || (salva && salva.eu));
      estado.tela = 'principal';
      estado.principalPronta = true;
      Stream.mode = 'MAIN';
    } else if (inicio === 'sincronizando') {
      entrar(parametros.numero || (salva && salva.eu));
      estado.tela = 'sincronizando';
      Stream.mode = 'SYNCING';
    } else if (inicio === 'escolha') {
      travarNaEscolha({ numero: parametros.numero || (salva && salva.eu), openStream: parametros.openStream });
      return;
    } else {
      reiniciarSessao();
      estado.tela = 'qr';
      estado.qr = novoQr();
      Stream.mode = 'QR';
    }
  }

  function instalar() {
    // The desktop client injects the real WA-JS at document start; on this page it
    // never finds WhatsApp Web and stays unready. Take its place.
    var real = window.WPP;
    if (real && real !== wppSimulado && real.version) window.__wppReal = String(real.version);
    window.WPP = wppSimulado;

    app = document.getElementById('app');
    painel = document.getElementById('controles');
    if (painel) {
      raizDoPainel = painel.shadowRoot || painel.attachShadow({ mode: 'open' });
      montarPainel();
    }
    estadoInicial();
    desenhar();
    agendarEscaneamento();
  }

  // `escanearApos=MS`: scan the QR by itself MS milliseconds after load, as if the seller had
  // pointed the phone at it (for end-to-end runs that cannot click inside the page).
  function agendarEscaneamento() {
    var atraso = Number(parametros.escanearApos);
    if (!isFinite(atraso) || parametros.escanearApos === undefined) return;
    setTimeout(function () {
      if (estado.tela !== 'qr' || !estado.qr) return;
      escanear({ numero: parametros.numero, sincronizar: true });
      desenhar();
    }, Math.max(0, atraso));
  }

  if (document.readyState === 'complete') instalar();
  else window.addEventListener('load', instalar);
})();
