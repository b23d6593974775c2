import { afterEach, describe, expect, test } from 'vitest';
import { AGORA, abrirPagina } from './pagina.js';

// Messages that arrived while nobody listened: at readiness the host hands the page its mark and
// the page reports what is newer, through WPP.chat.list / WPP.chat.getMessages.

const T = Math.floor(AGORA.getTime() / 1000);
const DIA = 24 * 3600;
const CONECTADA = '?inicio=conectada&numero=5511900001111';

let paginas = [];
afterEach(() => {
  paginas.forEach((p) => p.fechar());
  paginas = [];
});

async function ligada(busca = CONECTADA) {
  const pagina = await abrirPagina({ busca });
  paginas.push(pagina);
  await pagina.ligar();
  pagina.limpar();
  return pagina;
}

// Runs a catch-up and waits for its summary; gives the `mensagem` events it reported and the summary.
// `instantes`: when each reported message was posted (the fake clock's ms).
async function recuperar(pagina, marca) {
  const antes = pagina.mensagens().length;
  pagina.window.miruRecuperarMensagens({ marca });
  // A large catch-up is paced: after the promises settle, the clock moves on.
  for (let i = 0; i < 500 && !pagina.de('miru:recuperacao').length; i++) await pagina.avancar(i < 200 ? 0 : 100);
  const novas = pagina.mensagens().slice(antes);
  const quando = pagina.instantes().slice(antes);
  const resumos = novas.filter((m) => m.tipo === 'miru:recuperacao');
  expect(resumos).toHaveLength(1);
  pagina.limpar();
  const eventos = novas.map((m, i) => ({ m, t: quando[i] })).filter(({ m }) => m.tipo === 'mensagem');
  return { mensagens: eventos.map(({ m }) => m.dados), instantes: eventos.map(({ t }) => t), resumo: resumos[0].dados };
}

// The host refuses what a view posts over 200 messages in a second.
const POR_SEGUNDO_NO_HOST = 200;
function maisNumSegundo(instantes) {
  let maximo = 0;
  for (let i = 0, j = 0; i < instantes.length; i++) {
    while (instantes[i] - instantes[j] >= 1000) j++;
    maximo = Math.max(maximo, i - j + 1);
  }
  return maximo;
}

describe('catching up at readiness', () => {
  // What the live path and a catch-up report of the same message is the same, so the backend
  // drops the second by its id.
  test('a caught-up message is reported exactly as the live path reports it', async () => {
    const chegadas = [
      { de: '5511912345678', texto: 'Oi' },
      { de: '5511912345678', tipo: 'imagem', texto: 'foto' },
      { de: '5511912345679', tipo: 'audio', texto: '' },
      { de: '5511912345679', tipo: 'documento', texto: '' },
      { de: '5511912345670', tipo: 'localizacao', texto: '' },
      { de: '190000000000001@lid', comoLid: true, texto: 'por LID' }
    ];
    const viva = await ligada();
    viva.sim.definirContato('190000000000001@lid', '5511988887777');
    chegadas.forEach((c) => viva.sim.receberMensagem(c));
    await viva.avancar(0);
    const aoVivo = viva.de('mensagem').map((m) => m.dados);
    expect(aoVivo).toHaveLength(chegadas.length);

    const fechada = await ligada();
    fechada.sim.definirContato('190000000000001@lid', '5511988887777');
    fechada.sim.chegaramComOClienteFechado(chegadas.map((c) => ({ ...c, t: T })));
    const { mensagens, resumo } = await recuperar(fechada, { t: T - 1, ids: [] });
    // Within one second the catch-up orders by id; the live path by arrival.
    const porId = (lista) => [...lista].sort((a, b) => (a.id < b.id ? -1 : 1));
    expect(porId(mensagens)).toEqual(porId(aoVivo));
    expect(resumo).toEqual({ relatadas: chegadas.length, deixadas: 0, conversasCortadas: 0, marca: null });
  });

  test('only others\' one-to-one messages newer than the mark, oldest first', async () => {
    const pagina = await ligada();
    const { sim } = pagina;
    const [velha, vista, nova] = sim.chegaramComOClienteFechado([
      { de: '5511900000001', texto: 'antes da marca', t: T - 20 },
      { de: '5511900000002', texto: 'na marca, ja vista', t: T - 10 },
      { de: '5511900000003', texto: 'na marca, nova', t: T - 10 },
      { origem: 'grupo', texto: 'grupo', t: T - 5 },
      { origem: 'status', texto: 'status', t: T - 5 }
    ]);
    await pagina.despachar('enviarTexto', { destino: '5511900000001@c.us', texto: 'minha' });
    const ultima = sim.chegaramComOClienteFechado([{ de: '5511900000001', texto: 'depois', t: T - 1 }])[0];
    pagina.limpar();

    const { mensagens, resumo } = await recuperar(pagina, { t: T - 10, ids: [vista] });
    expect(mensagens.map((m) => m.id)).toEqual([nova, ultima]);
    expect(mensagens.map((m) => m.id)).not.toContain(velha);
    expect(resumo.relatadas).toBe(2);
  });

  test('without a mark nothing is reported: the newest time the page holds becomes the mark', async () => {
    const pagina = await ligada();
    const ids = pagina.sim.chegaramComOClienteFechado([
      { de: '5511900000001', texto: 'a', t: T - 3600 },
      { de: '5511900000002', texto: 'b', t: T - 60 },
      { de: '5511900000003', texto: 'c', t: T - 60 }
    ]);
    const { mensagens, resumo } = await recuperar(pagina, null);
    expect(mensagens).toEqual([]);
    expect(resumo.marca).toEqual({ t: T - 60, ids: [ids[1], ids[2]] });
  });

  test('a page holding no message takes its own clock as the mark', async () => {
    const pagina = await ligada();
    const { resumo } = await recuperar(pagina, null);
    expect(resumo.marca).toEqual({ t: T, ids: [] });
  });

  test('nothing is reported twice: not after the live path, not by a second catch-up', async () => {
    const pagina = await ligada();
    const viva = pagina.sim.receberMensagem({ de: '5511900000001', texto: 'ao vivo' });
    const fechada = pagina.sim.chegaramComOClienteFechado([{ de: '5511900000002', texto: 'fechada', t: T }])[0];
    pagina.limpar();
    const primeira = await recuperar(pagina, { t: T - 1, ids: [] });
    expect(primeira.mensagens.map((m) => m.id)).toEqual([fechada]);
    expect(viva).not.toBe(fechada);
    const segunda = await recuperar(pagina, { t: T - 1, ids: [] });
    expect(segunda.mensagens).toEqual([]);
    expect(segunda.resumo.relatadas).toBe(0);
  });
});

describe('bounds', () => {
  test('at most seven days before the newest message the page holds', async () => {
    const pagina = await ligada();
    const [, recente] = pagina.sim.chegaramComOClienteFechado([
      { de: '5511900000001', texto: 'oito dias', t: T - 8 * DIA },
      { de: '5511900000002', texto: 'seis dias', t: T - 6 * DIA },
      { de: '5511900000003', texto: 'agora', t: T }
    ]);
    const { mensagens } = await recuperar(pagina, { t: 0, ids: [] });
    expect(mensagens.map((m) => m.id)[0]).toBe(recente);
    expect(mensagens).toHaveLength(2);
  });

  test('200 a chat and 2,000 a readiness, the newest kept, the rest counted', async () => {
    const pagina = await ligada();
    // 11 chats of 210 messages each: each chat is cut at 200, the whole at 2,000.
    const chegadas = [];
    for (let c = 0; c < 11; c++)
      for (let i = 0; i < 210; i++)
        chegadas.push({ de: '55119000' + String(c).padStart(5, '0'), texto: 'm' + i, t: T - 3000 + i * 11 + c });
    pagina.sim.chegaramComOClienteFechado(chegadas);
    const { mensagens, instantes, resumo } = await recuperar(pagina, { t: 0, ids: [] });
    expect(resumo).toEqual({ relatadas: 2000, deixadas: 200, conversasCortadas: 11, marca: null });
    expect(mensagens).toHaveLength(2000);
    // Within what the host takes from a page, so none of them is refused on the way.
    expect(maisNumSegundo(instantes)).toBeLessThanOrEqual(POR_SEGUNDO_NO_HOST);
    const tempos = mensagens.map((m) => m.t);
    expect(tempos).toEqual([...tempos].sort((a, b) => a - b));
    expect(tempos[tempos.length - 1]).toBe(T - 3000 + 209 * 11 + 10);
  });
});

describe('failures', () => {
  test('a chat that cannot be read leaves the others; a failed chat list is said in the summary', async () => {
    const pagina = await ligada();
    const { sim } = pagina;
    const [, boa] = sim.chegaramComOClienteFechado([
      { de: '5511900000001', texto: 'ruim', t: T },
      { de: '5511900000002', texto: 'boa', t: T }
    ]);
    const ler = sim.wpp.chat.getMessages;
    sim.wpp.chat.getMessages = (id, o) =>
      String(id).startsWith('5511900000001') ? Promise.reject(new Error('falhou')) : ler(id, o);
    const { mensagens } = await recuperar(pagina, { t: 0, ids: [] });
    expect(mensagens.map((m) => m.id)).toEqual([boa]);

    sim.wpp.chat.list = () => Promise.reject(new Error('sem lista'));
    const { resumo } = await recuperar(pagina, { t: 0, ids: [] });
    expect(resumo).toEqual({ erro: 'sem lista' });
  });
});
