import { afterEach, describe, expect, test } from 'vitest';
import { AGORA, abrirPagina } from './pagina.js';

let pagina;
afterEach(() => pagina?.fechar());

// A page bound to the simulation, with the binding-time messages cleared.
async function ligada(busca = '') {
  pagina = await abrirPagina({ busca });
  await pagina.ligar();
  pagina.limpar();
  return pagina;
}

const CONECTADA = '?inicio=conectada&numero=5511900001111';
const SINCRONIZANDO = '?inicio=sincronizando&numero=5511900001111';
const SEGURANCA = 2000;

describe('binding', () => {
  test.each([
    ['WA-JS ready from the start', 0, 250],
    ['WA-JS ready after 900 ms', 900, 1000],
    ['WA-JS ready after ten minutes (the poll has no limit)', 599900, 600000]
  ])('%s: binds on the next 250 ms poll, once', async (_nome, prontoEm, ligaEm) => {
    pagina = await abrirPagina();
    const { sim } = pagina;
    if (prontoEm > 0) {
      sim.definirCarregado(false);
      setTimeout(() => sim.definirCarregado(true), prontoEm);
    }
    await pagina.avancar(ligaEm - 1);
    expect(pagina.mensagens()).toEqual([]);
    expect(pagina.window.miruReemitirEstado).toBeUndefined();
    await pagina.avancar(1);
    expect(pagina.mensagens()[0]).toEqual({
      tipo: 'etapa',
      dados: { nome: 'eventos_ligados', autenticada: false, principalPronta: false, modo: 'QR' }
    });
    expect(typeof pagina.window.miruReemitirEstado).toBe('function');
    await pagina.avancar(10 * SEGURANCA);
    expect(pagina.etapas().filter((n) => n === 'eventos_ligados')).toHaveLength(1);
  });

  test('waits for the bridge function as well', async () => {
    pagina = await abrirPagina();
    const w = pagina.window;
    const ponte = w.__quorvelEvento;
    delete w.__quorvelEvento;
    await pagina.avancar(1000);
    w.__quorvelEvento = ponte;
    expect(pagina.mensagens()).toEqual([]);
    await pagina.avancar(250);
    expect(pagina.etapas()).toEqual(['eventos_ligados']);
  });
});

describe('initial state at binding', () => {
  const semQrAinda = (w) => (w.WPP.conn.getAuthCode = () => Promise.resolve(null));
  const getAuthCodeFalha = (w) => (w.WPP.conn.getAuthCode = () => Promise.reject(new Error('x')));

  test.each([
    ['a QR screen reports its code', '', null, (sim) => [{ tipo: 'qr', dados: sim.estado().qr }]],
    ['a synchronised account is announced', CONECTADA, null, () => [{ tipo: 'autenticada', dados: null }, { tipo: 'pronta', dados: '5511900001111' }]],
    ['an account still syncing is only logged in', SINCRONIZANDO, null, () => [{ tipo: 'autenticada', dados: null }]],
    ['no code showing yet reports nothing', '', semQrAinda, () => []],
    ['a failing code lookup reports nothing', '', getAuthCodeFalha, () => []]
  ])('%s', async (_nome, busca, preparar, esperado) => {
    pagina = await abrirPagina({ busca });
    preparar?.(pagina.window);
    await pagina.ligar();
    expect(pagina.de()).toEqual(esperado(pagina.sim));
  });
});

describe('milestones', () => {
  test.each([
    'conn.authenticated',
    'conn.main_init',
    'conn.main_loaded',
    'conn.main_ready',
    'conn.logout',
    'conn.require_auth',
    'conn.qrcode_idle',
    'conn.online'
  ])('%s carries its own name and the state flags', async (nome) => {
    const { sim } = await ligada(CONECTADA);
    sim.emitir(nome);
    expect(pagina.mensagens()[0]).toEqual({
      tipo: 'etapa',
      dados: { nome, autenticada: true, principalPronta: true, modo: 'MAIN' }
    });
  });

  test('modo is null when the stream has no mode or no stream exists', async () => {
    const { window: w } = await ligada();
    w.WPP.whatsapp.Stream.mode = '';
    w.simulado.emitir('conn.online', true);
    delete w.WPP.whatsapp.Stream;
    w.simulado.emitir('conn.online', true);
    expect(pagina.mensagens().map((m) => m.dados.modo)).toEqual([null, null]);
  });
});

describe('readiness', () => {
  test('a login with its events: logged in at once, ready when the main screen is', async () => {
    const { sim } = await ligada();
    sim.escanear({ numero: '5511944445555' });
    expect(pagina.de()).toEqual([
      { tipo: 'qr', dados: null },
      { tipo: 'autenticada', dados: null }
    ]);
    expect(pagina.etapas()).toEqual(['conn.authenticated', 'sincronizando', 'conn.main_init']);
    pagina.limpar();
    sim.sincronizar();
    expect(pagina.de()).toEqual([{ tipo: 'pronta', dados: '5511944445555' }]);
    pagina.limpar();
    sim.emitir('conn.main_ready');
    await pagina.avancar(5 * SEGURANCA);
    expect(pagina.de()).toEqual([]);
  });

  test('a silent login is caught by the 2 s safety net', async () => {
    const { sim } = await ligada();
    sim.escanear({ silencioso: true });
    await pagina.avancar(SEGURANCA - 1);
    expect(pagina.de()).toEqual([]);
    await pagina.avancar(1);
    expect(pagina.de()).toEqual([{ tipo: 'autenticada', dados: null }]);
    sim.sincronizar({ silencioso: true });
    await pagina.avancar(SEGURANCA);
    expect(pagina.de('pronta')).toEqual([{ tipo: 'pronta', dados: '5511987654321' }]);
  });

  test('stream mode MAIN counts as synchronised even when main-ready is false', async () => {
    const { window: w, sim } = await ligada(SINCRONIZANDO);
    expect(sim.estado().principalPronta).toBe(false);
    w.WPP.whatsapp.Stream.mode = 'MAIN';
    await pagina.avancar(SEGURANCA);
    expect(pagina.de()).toEqual([{ tipo: 'pronta', dados: '5511900001111' }]);
  });

  test('an account stuck syncing is declared ready on the 60th unsynchronised check', async () => {
    pagina = await abrirPagina({ busca: SINCRONIZANDO });
    await pagina.ligar(); // check 1, at binding
    expect(pagina.de()).toEqual([{ tipo: 'autenticada', dados: null }]);
    await pagina.avancar(58 * SEGURANCA); // checks 2..59
    expect(pagina.de('pronta')).toEqual([]);
    expect(pagina.etapas().filter((n) => n === 'sincronizando')).toHaveLength(1);
    await pagina.avancar(SEGURANCA); // check 60
    expect(pagina.mensagens().slice(-2)).toEqual([
      { tipo: 'etapa', dados: { nome: 'pronta_sem_sincronizar', autenticada: true, principalPronta: false, modo: 'SYNCING' } },
      { tipo: 'pronta', dados: '5511900001111' }
    ]);
    pagina.limpar();
    // the counter is not reset: a re-emission still unsynchronised announces at once
    pagina.window.miruReemitirEstado();
    expect(pagina.mensagens().map((m) => (m.tipo === 'etapa' ? m.dados.nome : m.tipo))).toEqual([
      'autenticada',
      'sincronizando',
      'pronta_sem_sincronizar',
      'pronta'
    ]);
  });

  test('getters that throw while WhatsApp boots count as "not yet" and do not stop the net', async () => {
    const { window: w, sim } = await ligada();
    const original = w.WPP.conn.isAuthenticated;
    w.WPP.conn.isAuthenticated = () => {
      throw new Error('ainda carregando');
    };
    sim.escanear({ silencioso: true, sincronizar: true });
    await pagina.avancar(3 * SEGURANCA);
    expect(pagina.de()).toEqual([]);
    w.WPP.conn.isAuthenticated = original;
    await pagina.avancar(SEGURANCA);
    expect(pagina.de().map((m) => m.tipo)).toEqual(['autenticada', 'pronta']);
  });
});

describe('the "use here" window unlock', () => {
  test.each([
    ['openStream relaunches the socket', 'funciona', 'janela_retomada'],
    ['without openStream the second button is clicked', 'ausente', 'janela_retomada_pelo_botao'],
    ['a throwing openStream falls back to the button', 'falha', 'janela_retomada_pelo_botao']
  ])('%s, and the account is announced in the same pass', async (_nome, rota, etapa) => {
    const { sim } = await ligada(CONECTADA);
    sim.travarNaEscolha({ openStream: rota });
    expect(sim.estado()).toMatchObject({ tela: 'escolha', socket: 'UNLAUNCHED' });
    pagina.window.miruReemitirEstado();
    pagina.limpar();
    await pagina.avancar(SEGURANCA);
    expect(pagina.etapas()).toContain(etapa);
    expect(sim.estado()).toMatchObject({ tela: 'principal', socket: 'CONNECTED' });
    expect(pagina.de('pronta')).toEqual([{ tipo: 'pronta', dados: '5511900001111' }]);
  });

  test('a page that wakes up on the choice screen leaves it at the first safety-net pass', async () => {
    pagina = await abrirPagina({ busca: '?inicio=escolha&openStream=ausente&numero=5511900001111' });
    await pagina.ligar();
    expect(pagina.de()).toEqual([{ tipo: 'autenticada', dados: null }]);
    await pagina.avancar(SEGURANCA);
    expect(pagina.etapas()).toContain('janela_retomada_pelo_botao');
    expect(pagina.de('pronta')).toHaveLength(1);
  });

  test('with other than two buttons on the page nothing is clicked', async () => {
    const { window: w, sim } = await ligada(CONECTADA);
    sim.travarNaEscolha({ openStream: 'ausente' });
    const extra = w.document.createElement('div');
    extra.setAttribute('role', 'button');
    w.document.body.appendChild(extra);
    await pagina.avancar(3 * SEGURANCA);
    expect(pagina.etapas().filter((n) => n.startsWith('janela_'))).toEqual([]);
    expect(sim.estado().tela).toBe('escolha');
  });

  test('an unlaunched socket without login is left alone (the QR screen is never clicked)', async () => {
    const { window: w } = await ligada();
    w.WPP.whatsapp.Socket.state = 'UNLAUNCHED';
    let abriu = false;
    w.WPP.whatsapp.Socket.openStream = () => (abriu = true);
    await pagina.avancar(3 * SEGURANCA);
    expect(abriu).toBe(false);
    expect(pagina.mensagens()).toEqual([]);
  });
});

describe('QR codes and re-emission', () => {
  test('a code-change event is reported and stored for re-emission', async () => {
    const { window: w, sim } = await ligada();
    const codigo = sim.mostrarQr();
    expect(pagina.de()).toEqual([{ tipo: 'qr', dados: codigo }]);
    w.miruReemitirEstado();
    expect(pagina.de()).toEqual([{ tipo: 'qr', dados: codigo }, { tipo: 'qr', dados: codigo }]);
  });

  test.each([
    ['null', null],
    ['an object without fullCode', { ref: 'x' }]
  ])('a code change to %s reports null and clears what re-emission would repeat', async (_nome, dados) => {
    const { window: w, sim } = await ligada();
    sim.mostrarQr();
    sim.emitir('conn.auth_code_change', dados);
    w.miruReemitirEstado();
    expect(pagina.de()).toEqual([
      { tipo: 'qr', dados: sim.estado().qr },
      { tipo: 'qr', dados: null }
    ]);
  });

  test('the code found at binding is not stored: re-emission without login says nothing', async () => {
    pagina = await abrirPagina();
    await pagina.ligar();
    expect(pagina.de('qr')).toHaveLength(1);
    pagina.limpar();
    pagina.window.miruReemitirEstado();
    expect(pagina.mensagens()).toEqual([]);
  });

  test('re-emission of a ready account announces login and readiness again, once', async () => {
    const { window: w } = await ligada(CONECTADA);
    w.miruReemitirEstado();
    await pagina.avancar(3 * SEGURANCA);
    expect(pagina.de()).toEqual([
      { tipo: 'autenticada', dados: null },
      { tipo: 'pronta', dados: '5511900001111' }
    ]);
  });

  test('re-emission never throws, even with WA-JS gone', async () => {
    const { window: w } = await ligada(CONECTADA);
    delete w.WPP;
    expect(() => w.miruReemitirEstado()).not.toThrow();
  });
});

describe('logout', () => {
  test.each([
    ['a reason', 'account_locked', 'account_locked'],
    ['an empty reason', '', null],
    ['no reason', undefined, null]
  ])('logout_reason with %s', async (_nome, motivo, esperado) => {
    const { sim } = await ligada(CONECTADA);
    sim.emitir('conn.logout_reason', motivo);
    expect(pagina.de()).toEqual([{ tipo: 'motivo_saida', dados: esperado }]);
  });

  test('a banned account: the reason comes first, then the logout', async () => {
    const { sim } = await ligada(CONECTADA);
    sim.sair({ motivo: 'account_locked' });
    expect(pagina.de().slice(0, 2)).toEqual([
      { tipo: 'motivo_saida', dados: 'account_locked' },
      { tipo: 'logout', dados: null }
    ]);
  });

  test.each([
    ['before readiness emits nothing', SINCRONIZANDO, []],
    ['after readiness is a logout', CONECTADA, [{ tipo: 'logout', dados: null }]]
  ])('require_auth %s', async (_nome, busca, esperado) => {
    const { sim } = await ligada(busca);
    sim.emitir('conn.require_auth');
    expect(pagina.de()).toEqual(esperado);
  });

  test('a logout does not clear readiness: a later require_auth is still a logout', async () => {
    const { sim } = await ligada(CONECTADA);
    sim.sair();
    pagina.limpar();
    sim.pedirLogin();
    expect(pagina.de('logout')).toEqual([{ tipo: 'logout', dados: null }]);
  });
});

describe('incoming messages', () => {
  const T = Math.floor(AGORA.getTime() / 1000);

  test.each([
    ['a text', { de: '5511912345678', texto: 'Oi' }, { de: '5511912345678@c.us', tipo: 'texto', texto: 'Oi' }],
    ['an image with caption', { de: '5511912345678', tipo: 'imagem', texto: 'foto' }, { de: '5511912345678@c.us', tipo: 'midia', texto: 'foto' }],
    ['a document without caption', { de: '5511912345678', tipo: 'documento', texto: '' }, { de: '5511912345678@c.us', tipo: 'midia', texto: null }],
    ['a location', { de: '5511912345678', tipo: 'localizacao', texto: '' }, { de: '5511912345678@c.us', tipo: 'outro', texto: null }]
  ])('%s', async (_nome, opcoes, esperado) => {
    const { sim } = await ligada(CONECTADA);
    const id = sim.receberMensagem(opcoes);
    expect(pagina.de()).toEqual([{ tipo: 'mensagem', dados: { id, t: T, ...esperado } }]);
  });

  test.each([
    ['a group message', (sim) => sim.receberMensagem({ origem: 'grupo' })],
    ['a status update', (sim) => sim.receberMensagem({ origem: 'status' })],
    ['a group message known only by its id', (sim) => sim.emitir('chat.new_message', { id: { _serialized: 'g' }, from: '1203@g.us', type: 'chat', body: 'x' })],
    ['the seller\'s own message', (sim) => sim.emitir('chat.new_message', { id: { fromMe: true, _serialized: 'true_5511@c.us_A' }, from: '5511@c.us', type: 'chat', body: 'x' })],
    ['a missing message', (sim) => sim.emitir('chat.new_message', undefined)]
  ])('%s is not reported', async (_nome, receber) => {
    const { sim } = await ligada(CONECTADA);
    receber(sim);
    await pagina.avancar(0);
    expect(pagina.de()).toEqual([]);
  });

  // LID translation: [case, how the contact is known, expected `de`]
  test.each([
    ['a LID with a known phone is translated', (sim) => sim.definirContato('190000000000001@lid', '5511912345678'), '5511912345678@c.us'],
    ['a LID whose entry has the same digits stays a LID', (sim) => sim.definirContato('190000000000001@lid', '190000000000001'), '190000000000001@lid'],
    ['a LID without a phone entry stays a LID', (sim) => sim.definirContato('190000000000001@lid', null), '190000000000001@lid'],
    ['a failed lookup keeps the LID', (sim) => sim.falharBuscaDeLid(true), '190000000000001@lid']
  ])('%s', async (_nome, preparar, de) => {
    const { sim } = await ligada(CONECTADA);
    preparar(sim);
    sim.receberMensagem({ de: '190000000000001@lid', comoLid: true, texto: 'oi' });
    await pagina.avancar(0);
    expect(pagina.de()).toEqual([{ tipo: 'mensagem', dados: expect.objectContaining({ de }) }]);
  });

  test('an id without _serialized is converted to text; missing fields become null', async () => {
    const { sim } = await ligada(CONECTADA);
    sim.emitir('chat.new_message', { id: 'ABC', from: '5511@c.us', type: 'chat' });
    expect(pagina.de()).toEqual([{ tipo: 'mensagem', dados: { id: 'ABC', de: '5511@c.us', tipo: 'texto', texto: null, t: null } }]);
  });
});

describe('incoming calls', () => {
  const T = Math.floor(AGORA.getTime() / 1000);

  test.each([
    ['a voice call', { de: '5511912345678' }, { de: '5511912345678@c.us', video: false, deGrupo: false }],
    ['a video call from a LID', { de: '5511912345678', video: true, comoLid: true }, { de: '5511912345678@c.us', video: true, deGrupo: false }]
  ])('%s', async (_nome, opcoes, esperado) => {
    const { sim } = await ligada(CONECTADA);
    const chamadaId = sim.tocarChamada(opcoes);
    await pagina.avancar(0);
    expect(pagina.de()).toEqual([{ tipo: 'chamada', dados: { chamadaId, t: T, ...esperado } }]);
  });

  test.each([
    ['no offer time: now, in whole seconds', { id: 1, peerJid: '5511@c.us', offerTime: 0 }, { chamadaId: '1', de: '5511@c.us', t: T + 1 }],
    ['the sender when there is no peer', { id: 'C', sender: { _serialized: '5522@c.us' }, offerTime: 5 }, { chamadaId: 'C', de: '5522@c.us', t: 5 }],
    ['a sender that is plain text', { id: 'C', sender: '5533@c.us', offerTime: 5 }, { chamadaId: 'C', de: '5533@c.us', t: 5 }],
    ['nobody known', { id: 'C', offerTime: 5 }, { chamadaId: 'C', de: '', t: 5 }],
    ['flags must be exactly true', { id: 'C', peerJid: '5511@c.us', isVideo: 'true', isGroup: 1, offerTime: 5 }, { chamadaId: 'C', de: '5511@c.us', t: 5 }]
  ])('%s', async (_nome, chamada, esperado) => {
    const { sim } = await ligada(CONECTADA);
    await pagina.avancar(1500);
    sim.emitir('call.incoming_call', chamada);
    await pagina.avancar(0);
    expect(pagina.de()).toEqual([{ tipo: 'chamada', dados: { video: false, deGrupo: false, ...esperado } }]);
  });

  test.each([
    ['a missing call', undefined],
    ['a call without id', { peerJid: '5511@c.us' }],
    ['a call with an empty id', { id: '', peerJid: '5511@c.us' }]
  ])('%s is not reported', async (_nome, chamada) => {
    const { sim } = await ligada(CONECTADA);
    sim.emitir('call.incoming_call', chamada);
    await pagina.avancar(0);
    expect(pagina.de()).toEqual([]);
  });
});

describe('acknowledgements', () => {
  test('the seller\'s messages rise through the three levels, the server level arriving by itself', async () => {
    const { window: w, sim } = await ligada(CONECTADA);
    await w.miruApi.enviarTexto('5511912345678@c.us', 'um');
    await w.miruApi.enviarTexto('5511912345678@c.us', 'dois');
    const ids = sim.enviadas().map((e) => e.id);
    sim.confirmar(ids, 2);
    sim.confirmar([ids[0]], 3);
    expect(pagina.de()).toEqual([
      { tipo: 'confirmacao', dados: { ids: [ids[0]], nivel: 'enviada' } },
      { tipo: 'confirmacao', dados: { ids: [ids[1]], nivel: 'enviada' } },
      { tipo: 'confirmacao', dados: { ids, nivel: 'entregue' } },
      { tipo: 'confirmacao', dados: { ids: [ids[0]], nivel: 'lida' } }
    ]);
  });

  const meu = (id) => ({ fromMe: true, _serialized: id });
  const deles = (id) => ({ fromMe: false, _serialized: id });

  test.each([
    ['ack 4 is read', { ack: 4, ids: [meu('a')] }, [{ ids: ['a'], nivel: 'lida' }]],
    ['only own ids are kept', { ack: 2, ids: [deles('x'), meu('a'), meu('b')] }, [{ ids: ['a', 'b'], nivel: 'entregue' }]],
    ['ack 0 is ignored', { ack: 0, ids: [meu('a')] }, []],
    ['a negative (error) ack is ignored', { ack: -1, ids: [meu('a')] }, []],
    ['none of them own', { ack: 3, ids: [deles('x')] }, []],
    ['no ids', { ack: 3 }, []],
    ['a missing event', undefined, []]
  ])('%s', async (_nome, evento, esperado) => {
    const { sim } = await ligada(CONECTADA);
    sim.emitir('chat.msg_ack_change', evento);
    expect(pagina.de().map((m) => m.dados)).toEqual(esperado);
  });
});
