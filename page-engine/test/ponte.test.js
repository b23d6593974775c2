import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { JSDOM } from 'jsdom';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { abrirPagina, scriptDeInicio, textos } from './pagina.js';

const waJsReal = readFileSync(createRequire(import.meta.url).resolve('@wppconnect/wa-js'), 'utf8');

let pagina;
afterEach(() => pagina?.fechar());

describe('__quorvelEvento', () => {
  test.each([
    ['only a kind', ['qr'], { tipo: 'qr', dados: null }],
    ['explicit undefined', ['x', undefined], { tipo: 'x', dados: null }],
    ['zero is kept', ['x', 0], { tipo: 'x', dados: 0 }],
    ['false is kept', ['x', false], { tipo: 'x', dados: false }],
    ['empty text is kept', ['x', ''], { tipo: 'x', dados: '' }],
    ['an object', ['mensagem', { id: 'a', de: 'b' }], { tipo: 'mensagem', dados: { id: 'a', de: 'b' } }]
  ])('%s: posts one string holding the envelope', async (_nome, argumentos, esperado) => {
    pagina = await abrirPagina({ scripts: true });
    const retorno = pagina.window.__quorvelEvento(...argumentos);
    expect(retorno).toBeUndefined();
    expect(pagina.postadas).toHaveLength(1);
    expect(typeof pagina.postadas[0]).toBe('string');
    expect(JSON.parse(pagina.postadas[0])).toEqual(esperado);
  });

  test.each([
    ['no host', (w) => delete w.chrome],
    ['a host that throws', (w) => (w.chrome.webview.postMessage = () => { throw new Error('fora'); })]
  ])('never throws with %s', async (_nome, estragar) => {
    pagina = await abrirPagina();
    estragar(pagina.window);
    expect(() => pagina.window.__quorvelEvento('qr', 'x')).not.toThrow();
  });

  test('data that cannot be serialised is dropped, not thrown', async () => {
    pagina = await abrirPagina();
    const circular = {};
    circular.eu = circular;
    expect(() => pagina.window.__quorvelEvento('x', circular)).not.toThrow();
    expect(pagina.postadas).toHaveLength(0);
  });
});

describe('miruPronto', () => {
  // [case, argument, when WA-JS becomes ready (ms, null = never), outcome, at (ms)]
  test.each([
    ['no argument waits 60 s', undefined, null, 'rejeita', 60100],
    ['a numeric text is not a number', '5000', null, 'rejeita', 60100],
    ['0 and not ready rejects at the first check', 0, null, 'rejeita', 100],
    ['0 and already ready resolves at the first check', 0, 0, 'resolve', 100],
    ['ready later resolves at the next check', 5000, 350, 'resolve', 400],
    ['1000 ms limit', 1000, null, 'rejeita', 1100],
    ['ready exactly at the limit still resolves', 1000, 1000, 'resolve', 1000]
  ])('%s', async (_nome, argumento, prontoEm, desfecho, em) => {
    pagina = await abrirPagina();
    const { window: w, sim } = pagina;
    sim.definirCarregado(prontoEm === 0);
    if (prontoEm) setTimeout(() => sim.definirCarregado(true), prontoEm);

    let resultado = 'pendente';
    w.miruPronto(argumento).then(
      (v) => (resultado = v),
      (e) => (resultado = e)
    );
    await vi.advanceTimersByTimeAsync(em - 1);
    expect(resultado).toBe('pendente');
    await vi.advanceTimersByTimeAsync(1);
    if (desfecho === 'resolve') expect(resultado).toBe(true);
    else expect(resultado.message).toBe('wa-js nao ficou pronto no prazo');
  });

  test('waits while WPP is not defined at all', async () => {
    pagina = await abrirPagina();
    const w = pagina.window;
    const simulado = w.WPP;
    delete w.WPP;
    let resultado = 'pendente';
    w.miruPronto(1000).then((v) => (resultado = v));
    await vi.advanceTimersByTimeAsync(500);
    expect(resultado).toBe('pendente');
    w.WPP = simulado;
    await vi.advanceTimersByTimeAsync(100);
    expect(resultado).toBe(true);
  });

  test('stops polling once settled', async () => {
    pagina = await abrirPagina();
    await pagina.avancar(200);  // the dispatcher's own wait has settled
    const antes = vi.getTimerCount();
    pagina.window.miruPronto(0);
    expect(vi.getTimerCount()).toBe(antes + 1);
    await vi.advanceTimersByTimeAsync(100);
    expect(vi.getTimerCount()).toBe(antes);
  });
});

describe('miruApi', () => {
  async function conectada() {
    pagina = await abrirPagina({ busca: '?inicio=conectada&numero=5511900001111' });
    return pagina;
  }

  test.each([
    ['defaults', {}, { createChat: true, waitForAck: true }],
    ['no options at all', undefined, { createChat: true, waitForAck: true }],
    ['only an explicit false stops waiting', { esperarConfirmacao: false }, { createChat: true, waitForAck: false }],
    ['the text "false" still waits', { esperarConfirmacao: 'false' }, { createChat: true, waitForAck: true }],
    ['null still waits', { esperarConfirmacao: null }, { createChat: true, waitForAck: true }],
    ['a reply quotes the message', { responderA: 'false_5511@c.us_ABC' }, { createChat: true, waitForAck: true, quotedMsg: 'false_5511@c.us_ABC' }],
    ['an empty reply is left out', { responderA: '' }, { createChat: true, waitForAck: true }],
    ['an empty mention list is left out', { mencionados: [] }, { createChat: true, waitForAck: true }],
    ['mentions are passed on', { mencionados: ['5511777@c.us'] }, { createChat: true, waitForAck: true, mentionedList: ['5511777@c.us'] }]
  ])('enviarTexto maps %s', async (_nome, opcoes, esperado) => {
    const { window: w, sim } = await conectada();
    const r = await w.miruApi.enviarTexto('5511912345678@c.us', 'oi', opcoes);
    expect(r.id).toMatch(/^true_5511912345678@c\.us_/);
    const [enviada] = sim.enviadas();
    expect(enviada).toMatchObject({ chatId: '5511912345678@c.us', tipo: 'chat', texto: 'oi' });
    expect(enviada.opcoes).toEqual(esperado);
  });

  test.each([
    ['no options: an image', undefined, { type: 'image', isPtt: false }],
    ['empty kind: an image', { tipo: '' }, { type: 'image', isPtt: false }],
    ['a voice note only with voz exactly true', { tipo: 'audio', voz: true }, { type: 'audio', isPtt: true }],
    ['voz "true" is not a voice note', { tipo: 'audio', voz: 'true' }, { type: 'audio', isPtt: false }],
    ['name and caption', { tipo: 'document', nome: 'a.pdf', legenda: 'veja' }, { type: 'document', filename: 'a.pdf', caption: 'veja', isPtt: false }]
  ])('enviarMidia maps %s', async (_nome, opcoes, esperado) => {
    const { window: w, sim } = await conectada();
    await w.miruApi.enviarMidia('5511912345678@c.us', 'data:image/png;base64,iVBORw0KGgo=', opcoes);
    const [enviada] = sim.enviadas();
    expect(enviada.opcoes).toEqual({ createChat: true, waitForAck: true, ...esperado });
    expect(enviada.mime).toBe('image/png');
  });

  test('status of a page without login', async () => {
    pagina = await abrirPagina();
    expect(pagina.window.miruApi.status()).toEqual({
      pronto: true,
      autenticada: false,
      principalPronta: false,
      registrada: false,
      eu: null
    });
  });

  test('status of a synchronised account, and of a WA-JS build without isRegistered', async () => {
    const { window: w } = await conectada();
    expect(w.miruApi.status()).toEqual({
      pronto: true,
      autenticada: true,
      principalPronta: true,
      registrada: true,
      eu: '5511900001111'
    });
    delete w.WPP.conn.isRegistered;
    expect(w.miruApi.status().registrada).toBeNull();
  });

  test('qr gives the code on the QR screen and null once logged in', async () => {
    pagina = await abrirPagina();
    const { window: w, sim } = pagina;
    expect(await w.miruApi.qr()).toBe(sim.estado().qr);
    sim.escanear();
    expect(await w.miruApi.qr()).toBeNull();
  });

  test('validar and logout hand back what WA-JS gives', async () => {
    const { window: w, sim } = await conectada();
    sim.definirNumero('5511955554444', { business: true });
    const r = await w.miruApi.validar('5511955554444@c.us');
    expect(r.wid._serialized).toBe('5511955554444@c.us');
    expect(r.biz).toBe(true);
    expect(await w.miruApi.logout()).toBe(true);
    expect(sim.estado().autenticada).toBe(false);
  });

  test('abrirConversa opens that chat in the page; an id that is no chat is refused by WA-JS', async () => {
    const { window: w, sim } = await conectada();
    expect(await w.miruApi.abrirConversa('5511977776666@c.us')).toBe(true);
    expect(sim.estado().conversaAberta).toBe('5511977776666@c.us');
    await expect(w.miruApi.abrirConversa('nada')).rejects.toMatchObject({ code: 'invalid_chat_id' });
    expect(sim.estado().conversaAberta).toBe('5511977776666@c.us');
  });

  test('focarEscrita puts the keyboard in the open chat\'s composer, and says when there is none', async () => {
    const { window: w } = await conectada();
    expect(w.miruApi.focarEscrita()).toBe(false);
    await w.miruApi.abrirConversa('5511977776666@c.us');
    expect(w.miruApi.focarEscrita()).toBe(true);
    const campo = w.document.activeElement;
    expect(campo.getAttribute('contenteditable')).toBe('true');
    expect(campo.closest('#main footer')).not.toBeNull();
  });

  test('without WA-JS the facade throws for the dispatcher to shape', async () => {
    pagina = await abrirPagina();
    const w = pagina.window;
    delete w.WPP;
    expect(() => w.miruApi.status()).toThrow(w.TypeError);
    expect(() => w.miruApi.enviarTexto('5511@c.us', 'oi')).toThrow(w.TypeError);
    await expect(Promise.resolve().then(() => w.miruApi.qr())).rejects.toThrow(w.TypeError);
  });
});

describe('the composed document-start script', () => {
  test('defines nothing and starts no timer inside a frame', async () => {
    pagina = await abrirPagina({ scripts: false });
    const w = pagina.window;
    const quadro = w.document.createElement('iframe');
    w.document.body.appendChild(quadro);
    const q = quadro.contentWindow;
    const timers = vi.getTimerCount();
    q.setTimeout = (...a) => setTimeout(...a);
    q.setInterval = (...a) => setInterval(...a);
    q.chrome = { webview: { postMessage: () => {} } };
    q.eval(scriptDeInicio);
    for (const nome of ['__quorvelEvento', 'miruPronto', 'miruApi', 'miruCanal', 'miruReemitirEstado', 'WPPConfig']) {
      expect(q[nome], nome).toBeUndefined();
    }
    expect(vi.getTimerCount()).toBe(timers);
  });

  test('in the top document the four globals exist before WA-JS is ready', async () => {
    pagina = await abrirPagina();
    const w = pagina.window;
    expect(typeof w.__quorvelEvento).toBe('function');
    expect(typeof w.miruPronto).toBe('function');
    expect(Object.keys(w.miruApi).sort()).toEqual(['abrirConversa', 'enviarMidia', 'enviarTexto', 'focarEscrita', 'logout', 'qr', 'status', 'validar']);
    expect(typeof w.miruCanal.despachar).toBe('function');
  });

  test('the real WA-JS bundle after the bridge reads its config and stays unready off WhatsApp', () => {
    const w = new JSDOM('<!doctype html>', { url: 'http://simulado.test/', runScripts: 'outside-only' }).window;
    w.eval(textos.ponte + '\nif (window.top === window) {\n' + waJsReal + '\n}\n');
    expect(w.WPP.version).toBe('4.6.0');
    expect(w.WPP.isReady).toBe(false);
    expect(w.WPP.config.disableGoogleAnalytics).toBe(true);
    expect(w.WPP.config.linkPreviewApiServers).toEqual([]);
    w.close();
  });

  test('on the simulated page the real bundle does no harm: the simulation takes its place and a login is reported', async () => {
    pagina = await abrirPagina({ waJs: waJsReal });
    const { window: w, sim } = pagina;
    expect(w.WPP.simulado).toBe(true);
    expect(w.__wppReal).toBe('4.6.0');
    await pagina.ligar();
    sim.escanear({ numero: '5511922223333', sincronizar: true });
    expect(pagina.de('pronta')).toEqual([{ tipo: 'pronta', dados: '5511922223333' }]);
  });
});
