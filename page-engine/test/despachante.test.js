import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { embrulharComando } from '../compor.js';
import { comVersao, versaoDoProduto } from '../versao.mjs';
import { AGORA, abrirPagina } from './pagina.js';

let pagina;
afterEach(() => pagina?.fechar());

const CONECTADA = '?inicio=conectada&numero=5511900001111';
const SINCRONIZANDO = '?inicio=sincronizando&numero=5511900001111';
const ROTULO = ` ainda nao implementado no cliente (MIRU Cliente ${versaoDoProduto()})`;

async function conectada() {
  pagina = await abrirPagina({ busca: CONECTADA });
  return pagina;
}

const falhaDe = (codigo, detalhe) => ({ ok: false, erro: detalhe === undefined ? { codigo } : { codigo, detalhe } });

describe('the method table', () => {
  test.each([
    ['an unknown name', 'fazerCafe', 'fazerCafe'],
    ['an empty name', '', 'desconhecido'],
    ['no name', undefined, 'desconhecido'],
    ['null', null, 'desconhecido'],
    ['an inherited member is not a method', 'toString', 'toString'],
    ['nor is the constructor', 'constructor', 'constructor'],
    ['nor the prototype link', '__proto__', '__proto__'],
    ['pairing codes are not carried', 'codigoDePareamento', 'codigoDePareamento'],
    ['chat actions are not carried', 'acaoNaConversa', 'acaoNaConversa'],
    ['message actions are not carried', 'acaoNaMensagem', 'acaoNaMensagem'],
    ['group actions are not carried', 'acaoNoGrupo', 'acaoNoGrupo']
  ])('%s: MOTOR_INCOMPATIVEL', async (_nome, metodo, nome) => {
    await conectada();
    expect(await pagina.despachar(metodo, {})).toEqual(falhaDe('MOTOR_INCOMPATIVEL', nome + ROTULO));
  });

  test.each([
    ['an unknown method is reported as such first', 'fazerCafe', falhaDe('MOTOR_INCOMPATIVEL', 'fazerCafe' + ROTULO)],
    ['a known method says the engine is not ready', 'statusSessao', falhaDe('SESSAO_DESCONECTADA', 'motor ainda nao pronto')],
    ['so does an unsupported one', 'acaoNoGrupo', falhaDe('SESSAO_DESCONECTADA', 'motor ainda nao pronto')]
  ])('without the facade, %s', async (_nome, metodo, esperado) => {
    await conectada();
    delete pagina.window.miruApi;
    expect(await pagina.despachar(metodo, {})).toEqual(esperado);
  });
});

describe('failures become results, never rejections', () => {
  const rejeitaCom = (motivo) => (w) => (w.WPP.conn.getAuthCode = () => Promise.reject(motivo(w)));

  test.each([
    ['WA-JS gone: the page\'s own error text', (w) => delete w.WPP, "Cannot read properties of undefined (reading 'conn')"],
    ['a synchronous throw', (w) => (w.WPP.conn.getAuthCode = () => { throw new w.Error('quebrou'); }), 'quebrou'],
    ['a rejection with an error', rejeitaCom((w) => new w.Error('recusado')), 'recusado'],
    ['a rejection with a text', rejeitaCom(() => 'so texto'), 'so texto'],
    ['a rejection with a plain object', rejeitaCom(() => ({ code: 'x' })), '[object Object]'],
    ['a rejection with null', rejeitaCom(() => null), 'null'],
    ['a rejection with something that cannot become text', rejeitaCom(() => Object.create(null)), '[object Object]']
  ])('%s', async (_nome, estragar, detalhe) => {
    pagina = await abrirPagina();
    estragar(pagina.window);
    expect(await pagina.despachar('esperandoQr', {})).toEqual(falhaDe('DESCONHECIDO', detalhe));
  });

  test.each([null, undefined, false, 0, ''])('a falsy argument (%s) reaches the method as an empty object', async (carga) => {
    await conectada();
    expect(await pagina.despachar('fecharSessao', carga)).toEqual({ ok: true });
    expect(await pagina.despachar('numeroDaConversa', carga)).toBeNull();
  });
});

describe('enviarTexto', () => {
  test('answers the message id and the send time', async () => {
    const { sim } = await conectada();
    await pagina.avancar(1234);
    const r = await pagina.despachar('enviarTexto', { destino: '5511912345678@c.us', texto: 'Olá' });
    const [enviada] = sim.enviadas();
    expect(r).toEqual({ ok: true, mensagemId: enviada.id, enviadoEm: new Date(AGORA.getTime() + 1234).toISOString() });
    expect(enviada).toMatchObject({ chatId: '5511912345678@c.us', texto: 'Olá', opcoes: { createChat: true, waitForAck: true } });
  });

  test('passes reply, mentions and the wait choice through the facade', async () => {
    const { sim } = await conectada();
    await pagina.despachar('enviarTexto', {
      destino: '5511912345678@c.us',
      texto: 'oi @5511777',
      esperarConfirmacao: false,
      responderA: 'false_5511912345678@c.us_ABC',
      mencionados: ['5511777@c.us']
    });
    expect(sim.enviadas()[0].opcoes).toEqual({
      createChat: true,
      waitForAck: false,
      quotedMsg: 'false_5511912345678@c.us_ABC',
      mentionedList: ['5511777@c.us']
    });
  });

  test('waits for the server unless told not to', async () => {
    const { sim } = await conectada();
    sim.ackAutomatico(false);
    let respondeu = null;
    pagina.despachar('enviarTexto', { destino: '5511912345678@c.us', texto: 'a' }).then((r) => (respondeu = r));
    const semEspera = await pagina.despachar('enviarTexto', { destino: '5511912345678@c.us', texto: 'b', esperarConfirmacao: false });
    expect(semEspera.ok).toBe(true);
    await pagina.avancar(10000);
    expect(respondeu).toBeNull();
    sim.confirmar([sim.enviadas()[0].id], 1);
    await pagina.avancar(0);
    expect(respondeu).toMatchObject({ ok: true, mensagemId: sim.enviadas()[0].id });
  });

  test.each([
    ['no id', {}, falhaDe('DESCONHECIDO', 'envio sem id de mensagem')],
    ['a null id', { id: null }, falhaDe('DESCONHECIDO', 'envio sem id de mensagem')],
    ['an empty id', { id: '' }, falhaDe('DESCONHECIDO', 'envio sem id de mensagem')],
    ['nothing at all', undefined, falhaDe('DESCONHECIDO', 'envio sem id de mensagem')],
    ['an id object is written as text', { id: { toString: () => 'true_55@c.us_K' } }, { ok: true, mensagemId: 'true_55@c.us_K', enviadoEm: AGORA.toISOString() }],
    ['a numeric id', { id: 0 }, { ok: true, mensagemId: '0', enviadoEm: AGORA.toISOString() }]
  ])('WA-JS resolving with %s', async (_nome, resposta, esperado) => {
    const { window: w } = await conectada();
    w.WPP.chat.sendTextMessage = () => Promise.resolve(resposta);
    expect(await pagina.despachar('enviarTexto', { destino: '5511@c.us', texto: 'x' })).toEqual(esperado);
  });

  test.each([
    ['a send the simulation answers without id', (sim) => sim.proximoEnvio({ semId: true }), { destino: '5511912345678@c.us' }, 'envio sem id de mensagem'],
    ['a refused send', (sim) => sim.proximoEnvio({ erro: 'sem rede' }), { destino: '5511912345678@c.us' }, 'sem rede'],
    ['a bad chat id', () => {}, { destino: 'ninguem' }, 'Invalid chat id: ninguem']
  ])('%s is DESCONHECIDO', async (_nome, preparar, carga, detalhe) => {
    const { sim } = await conectada();
    preparar(sim);
    expect(await pagina.despachar('enviarTexto', { texto: 'x', ...carga })).toEqual(falhaDe('DESCONHECIDO', detalhe));
  });
});

describe('enviarMidia', () => {
  const midia = (extra) => ({ mime: 'image/png', dadosBase64: 'iVBORw0KGgo=', nomeArquivo: 'foto.png', ...extra });

  test.each([
    ['imagem', {}, 'image'],
    ['video', {}, 'video'],
    ['documento', {}, 'document'],
    ['audio', {}, 'audio'],
    ['gif', {}, 'image'],
    [undefined, {}, 'image'],
    ['constructor', {}, 'image'],
    ['video', { comoFigurinha: true }, 'sticker'],
    ['documento', { comoFigurinha: 1 }, 'sticker']
  ])('kind %s with options %j is sent as %s', async (tipo, opcoes, esperado) => {
    const { sim } = await conectada();
    const r = await pagina.despachar('enviarMidia', { destino: '5511912345678@c.us', legenda: 'veja', midia: midia({ tipo }), opcoes });
    expect(r.ok).toBe(true);
    expect(sim.enviadas()[0]).toMatchObject({ tipo: esperado, mime: 'image/png', legenda: 'veja', nomeArquivo: 'foto.png' });
  });

  test.each([
    [true, true],
    ['true', false],
    [1, false],
    [undefined, false]
  ])('comoVoz %j gives a voice note: %s', async (comoVoz, voz) => {
    const { sim } = await conectada();
    await pagina.despachar('enviarMidia', { destino: '5511912345678@c.us', midia: midia({ tipo: 'audio', mime: 'audio/ogg' }), opcoes: { comoVoz } });
    expect(sim.enviadas()[0].opcoes.isPtt).toBe(voz);
  });

  test('without mime or data the URL still goes out, and WA-JS\'s refusal comes back', async () => {
    const { window: w } = await conectada();
    const original = w.WPP.chat.sendFileMessage;
    let url;
    w.WPP.chat.sendFileMessage = (destino, conteudo, opcoes) => {
      url = conteudo;
      return original(destino, conteudo, opcoes);
    };
    const r = await pagina.despachar('enviarMidia', { destino: '5511912345678@c.us', midia: {} });
    expect(url).toBe('data:undefined;base64,undefined');
    expect(r).toEqual(falhaDe('DESCONHECIDO', 'simulado: base64 invalido no data URL'));
  });

  test('without any media object it is DESCONHECIDO, not a throw', async () => {
    await conectada();
    const r = await pagina.despachar('enviarMidia', { destino: '5511912345678@c.us' });
    expect(r.erro.codigo).toBe('DESCONHECIDO');
  });
});

describe('validarNumero', () => {
  test.each([
    ['an existing number', '+5511955554444', {}, { existe: true, wid: '5511955554444@c.us', business: false }],
    ['a business number', '+5511955554444', { business: true }, { existe: true, wid: '5511955554444@c.us', business: true }],
    ['a number nobody uses', '+5511955554444', { existe: false }, { existe: false, wid: null, business: false }],
    ['no plus sign', '5511955554444', {}, { existe: true, wid: '5511955554444@c.us', business: false }]
  ])('%s', async (_nome, numero, info, esperado) => {
    const { sim } = await conectada();
    sim.definirNumero('5511955554444', info);
    expect(await pagina.despachar('validarNumero', { numero })).toEqual(esperado);
  });

  test('two leading plus signs: only the first is removed', async () => {
    const { window: w } = await conectada();
    const pedidos = [];
    const original = w.WPP.contact.queryWidExists;
    w.WPP.contact.queryWidExists = (id) => (pedidos.push(id), original(id));
    const r = await pagina.despachar('validarNumero', { numero: '++5511955554444' });
    expect(pedidos).toEqual(['+5511955554444@c.us']);
    expect(r).toEqual(falhaDe('DESCONHECIDO', 'Invalid WID value for +5511955554444@c.us'));
  });

  test('an id given back as plain text is used as it is', async () => {
    const { window: w } = await conectada();
    w.WPP.contact.queryWidExists = () => Promise.resolve({ wid: '5511@c.us', biz: 0 });
    expect(await pagina.despachar('validarNumero', { numero: '+5511' })).toEqual({ existe: true, wid: '5511@c.us', business: false });
  });
});

describe('session state', () => {
  test.each([
    ['no login', '', 'DESCONECTADA', false],
    ['logged in, syncing', SINCRONIZANDO, 'CONECTANDO', false],
    ['logged in and synchronised', CONECTADA, 'ATIVA', false],
    ['no status object', CONECTADA, 'DESCONECTADA', true]
  ])('statusSessao with %s is the bare string %s', async (_nome, busca, esperado, semStatus) => {
    pagina = await abrirPagina({ busca });
    if (semStatus) pagina.window.miruApi.status = () => null;
    expect(await pagina.despachar('statusSessao')).toBe(esperado);
  });

  test.each([
    ['a QR showing', '', true],
    ['logged in', CONECTADA, false]
  ])('esperandoQr with %s', async (_nome, busca, esperado) => {
    pagina = await abrirPagina({ busca });
    expect(await pagina.despachar('esperandoQr')).toBe(esperado);
  });

  test('abrirSessao reports the state again as events, then answers it', async () => {
    await conectada();
    await pagina.ligar();
    pagina.limpar();
    expect(await pagina.despachar('abrirSessao', {})).toEqual({ status: 'ATIVA', numeroE164: '+5511900001111' });
    expect(pagina.de()).toEqual([
      { tipo: 'autenticada', dados: null },
      { tipo: 'pronta', dados: '5511900001111' }
    ]);
  });

  test('abrirSessao on a QR page repeats the stored code', async () => {
    pagina = await abrirPagina();
    await pagina.ligar();
    const codigo = pagina.sim.mostrarQr();
    pagina.limpar();
    expect(await pagina.despachar('abrirSessao')).toEqual({ status: 'DESCONECTADA', numeroE164: null });
    expect(pagina.de()).toEqual([{ tipo: 'qr', dados: codigo }]);
  });

  test('abrirSessao before the event bridge is bound still answers', async () => {
    pagina = await abrirPagina({ busca: SINCRONIZANDO });
    expect(pagina.window.miruReemitirEstado).toBeUndefined();
    expect(await pagina.despachar('abrirSessao')).toEqual({ status: 'CONECTANDO', numeroE164: '+5511900001111' });
  });

  test.each([
    ['without esquecer the page stays linked', {}, true],
    ['esquecer false', { esquecer: false }, true],
    ['esquecer unlinks the device', { esquecer: true }, false],
    ['any truthy esquecer unlinks', { esquecer: 'sim' }, false]
  ])('fecharSessao: %s', async (_nome, carga, continuaConectada) => {
    const { sim } = await conectada();
    expect(await pagina.despachar('fecharSessao', carga)).toEqual({ ok: true });
    expect(sim.estado().autenticada).toBe(continuaConectada);
  });

  test('fecharSessao whose logout fails is DESCONHECIDO', async () => {
    const { window: w } = await conectada();
    w.WPP.conn.logout = () => Promise.reject(new w.Error('sem rede'));
    expect(await pagina.despachar('fecharSessao', { esquecer: true })).toEqual(falhaDe('DESCONHECIDO', 'sem rede'));
  });
});

describe('recusarChamada', () => {
  test('a ringing call is rejected', async () => {
    const { sim } = await conectada();
    const id = sim.tocarChamada({ de: '5511912345678' });
    expect(await pagina.despachar('recusarChamada', { chamadaId: id })).toEqual({ ok: true });
    expect(sim.chamadas()[0].estado).toBe('recusada');
  });

  test.each([
    ['an unknown call', (sim) => sim.tocarChamada() && 'OUTRA', falhaDe('CHAMADA_NAO_ENCONTRADA')],
    ['a call the caller gave up', (sim) => { const id = sim.tocarChamada(); sim.encerrarChamada(id); return id; }, falhaDe('CHAMADA_NAO_ENCONTRADA')],
    ['a call answered on the phone', (sim) => { const id = sim.tocarChamada(); sim.atenderNoCelular(id); return id; }, falhaDe('CHAMADA_NAO_ESTA_TOCANDO', 'call_is_not_incoming_ring')]
  ])('%s', async (_nome, preparar, esperado) => {
    const { sim } = await conectada();
    const chamadaId = preparar(sim);
    expect(await pagina.despachar('recusarChamada', { chamadaId })).toEqual(esperado);
  });

  test.each([
    ['a failure without a code', (w) => Promise.reject(new w.Error('x')), falhaDe('CHAMADA_NAO_ESTA_TOCANDO')],
    ['a failure with an empty code', (w) => Promise.reject(Object.assign(new w.Error('x'), { code: '' })), falhaDe('CHAMADA_NAO_ESTA_TOCANDO')],
    ['a synchronous throw', () => { throw null; }, falhaDe('CHAMADA_NAO_ESTA_TOCANDO')]
  ])('%s', async (_nome, rejeitar, esperado) => {
    const { window: w } = await conectada();
    w.WPP.call.reject = () => rejeitar(w);
    expect(await pagina.despachar('recusarChamada', { chamadaId: 'C1' })).toEqual(esperado);
  });

  test.each([
    ['WA-JS', (w) => delete w.WPP],
    ['its call API', (w) => delete w.WPP.call],
    ['the reject function', (w) => delete w.WPP.call.reject]
  ])('without %s: MOTOR_INCOMPATIVEL', async (_nome, remover) => {
    const { window: w } = await conectada();
    remover(w);
    expect(await pagina.despachar('recusarChamada', { chamadaId: 'C1' })).toEqual(falhaDe('MOTOR_INCOMPATIVEL', 'recusarChamada' + ROTULO));
  });

  test.each([undefined, '', null, {}])('without a call id (%j) no ringing call is touched', async (chamadaId) => {
    const { sim } = await conectada();
    sim.tocarChamada();
    expect(await pagina.despachar('recusarChamada', { chamadaId })).toEqual(falhaDe('CHAMADA_NAO_ENCONTRADA'));
    expect(sim.chamadas()[0].estado).toBe('tocando');
  });
});

describe('numeroDaConversa', () => {
  test.each([
    ['a phone chat', '5511912345678@c.us', null, '+5511912345678'],
    ['a group', '120363000000000001@g.us', null, null],
    ['a status', 'status@broadcast', null, null],
    ['not text', 5511, null, null],
    ['a LID with a known phone', '190000000000001@lid', (sim) => sim.definirContato('190000000000001@lid', '5511912345678'), '+5511912345678'],
    ['a LID without a phone', '190000000000001@lid', (sim) => sim.definirContato('190000000000001@lid', null), null],
    ['a LID whose lookup fails', '190000000000001@lid', (sim) => sim.falharBuscaDeLid(true), null],
    ['a LID without the lookup in WA-JS', '190000000000001@lid', (sim, w) => delete w.WPP.contact.getPnLidEntry, null]
  ])('%s', async (_nome, conversaId, preparar, esperado) => {
    const { window: w, sim } = await conectada();
    preparar?.(sim, w);
    expect(await pagina.despachar('numeroDaConversa', { conversaId })).toBe(esperado);
  });
});

describe('the host\'s command wrapper around the dispatcher', () => {
  async function rodar(script) {
    pagina.limpar();
    pagina.window.eval(script);
    await pagina.avancar(0);
    return pagina.mensagens();
  }

  test.each([
    ['a result', 'c-1', 'statusSessao', undefined, 'ATIVA'],
    ['a null argument reaches the dispatcher as null', 'c-2', 'fecharSessao', null, { ok: true }],
    ['an id with quotes and backslashes comes back unchanged', 'c"3\\\'x', 'esperandoQr', {}, false]
  ])('%s: one reply', async (_nome, id, metodo, carga, resultado) => {
    await conectada();
    expect(await rodar(embrulharComando(id, metodo, carga))).toEqual([{ tipo: 'miru:canal-resposta', dados: { id, resultado } }]);
  });

  test('a missing dispatcher answers DESCONHECIDO with the page\'s own error text', async () => {
    await conectada();
    delete pagina.window.miruCanal;
    const [resposta] = await rodar(embrulharComando('c-4', 'statusSessao', {}));
    expect(resposta.dados).toEqual({
      id: 'c-4',
      resultado: falhaDe('DESCONHECIDO', "TypeError: Cannot read properties of undefined (reading 'despachar')")
    });
  });
});

describe('readiness', () => {
  test('a new document tells the host once, when WA-JS can answer, that its dispatcher exists', async () => {
    await conectada();
    await pagina.avancar(1000);
    expect(pagina.prontidao()).toEqual([{ tipo: 'miru:canal-pronto', dados: null }]);
    expect(typeof pagina.window.miruCanal.despachar).toBe('function');
  });

  test('a WA-JS still loading holds it back until ready; one that never gets ready, for a minute', async () => {
    pagina = await abrirPagina({ busca: '?inicio=carregando' });
    await pagina.avancar(5000);
    expect(pagina.prontidao()).toEqual([]);
    pagina.sim.definirCarregado(true);
    await pagina.avancar(200);
    expect(pagina.prontidao()).toHaveLength(1);
    pagina.fechar();

    pagina = await abrirPagina({ busca: '?inicio=carregando' });
    await pagina.avancar(59000);
    expect(pagina.prontidao()).toEqual([]);
    await pagina.avancar(2000);
    expect(pagina.prontidao()).toHaveLength(1);
  });
});

describe('the release named in replies', () => {
  const pasta = mkdtempSync(join(tmpdir(), 'versao-'));
  const ler = (texto) => {
    const arquivo = join(pasta, 'CMakeLists.txt');
    writeFileSync(arquivo, texto);
    return versaoDoProduto(arquivo);
  };

  test.each([
    ['cmake_minimum_required(VERSION 3.25)\nproject(miru_cliente VERSION 2.7.1 LANGUAGES C CXX)\n', '2.7.1'],
    ['project(miru_cliente\n        VERSION 0.3.0)\n', '0.3.0'],
    ['project(outro VERSION 9.9.9)\nproject(miru_cliente VERSION 1.0)\n', '1.0'],
  ])('is the project version of the manifest: %j', (texto, versao) => {
    expect(ler(texto)).toBe(versao);
  });

  test('a build without it stops instead of naming no release', () => {
    expect(() => ler('cmake_minimum_required(VERSION 3.25)\nproject(miru_cliente LANGUAGES C CXX)\n')).toThrow();
    expect(() => comVersao("var ROTULO_DA_VERSAO = 'MIRU Cliente 0.1.0';", '1.0')).toThrow();
  });
});
