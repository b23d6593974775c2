// A whole login on the simulated WhatsApp Web in chromium, with the document-start
// script composed from dist/ exactly as the desktop host embeds it, and a command run
// through the host's wrapper.
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { calcoDoPostMessage, comporScriptDeInicio, embrulharComando } from '../compor.js';
import { abrirChromium } from './navegador.js';
import { servirPasta } from './servidor.js';

const raiz = join(dirname(fileURLToPath(import.meta.url)), '..');
const repositorio = join(raiz, '..');
const artefatos = join(repositorio, 'artefatos', 'page-engine');
const NUMERO = '5511987650000';

let servidor;
let navegador;
let pagina;
const recebidas = []; // every page message, parsed, in arrival order
const errosDaPagina = [];

async function lerDist(nome) {
  return readFile(join(raiz, 'dist', nome), 'utf8');
}

// Waits until the page has posted a message matching `condicao`.
async function esperarMensagem(condicao, descricao, prazoMs = 10000) {
  const fim = Date.now() + prazoMs;
  for (;;) {
    const achada = recebidas.find(condicao);
    if (achada) return achada;
    if (Date.now() > fim) {
      assert.fail(`sem mensagem ${descricao}; recebidas: ${JSON.stringify(recebidas.map((m) => m.tipo))}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

const sem = (tipo) => recebidas.filter((m) => m.tipo === tipo);
const posicao = (condicao) => recebidas.findIndex(condicao);

before(async () => {
  const script = comporScriptDeInicio({
    ponte: await lerDist('ponte.js'),
    waJs: await lerDist('wa-js.js'),
    despachante: await lerDist('despachante.js'),
    ligarEventos: await lerDist('ligar-eventos.js')
  });
  servidor = await servirPasta(join(repositorio, 'tools', 'whatsapp-simulado'));
  navegador = await abrirChromium();
  await navegador.contexto.exposeBinding('__miruHost', (fonte, texto) => {
    if (fonte.frame !== fonte.page.mainFrame()) return;
    assert.equal(typeof texto, 'string', 'page messages are strings');
    recebidas.push(JSON.parse(texto));
  });
  await navegador.contexto.addInitScript({ content: calcoDoPostMessage('__miruHost') + script });
  pagina = navegador.contexto.pages()[0] ?? (await navegador.contexto.newPage());
  pagina.on('pageerror', (erro) => errosDaPagina.push(erro.message));
  await mkdir(artefatos, { recursive: true });
  await pagina.goto(servidor.url);
});

after(async () => {
  await navegador?.fechar();
  await servidor?.fechar();
});

test('the page shows a QR code and the engine reports it', async () => {
  const qr = await esperarMensagem((m) => m.tipo === 'qr' && typeof m.dados === 'string', 'qr');
  assert.equal(qr.dados, await pagina.evaluate('simulado.estado().qr'));
  // The dispatcher's word to the host (once WA-JS can answer) aside, the first event is the milestone.
  assert.equal(sem('miru:canal-pronto').length, 1);
  const eventos = recebidas.filter((m) => m.tipo !== 'miru:canal-pronto');
  assert.equal(eventos[0].tipo, 'etapa');
  assert.equal(eventos[0].dados.nome, 'eventos_ligados');
  // the real WA-JS was injected, stayed harmless, and the simulation took its place
  assert.equal(await pagina.evaluate('window.__wppReal'), '4.6.0');
  assert.equal(await pagina.evaluate('WPP.simulado'), true);
  await pagina.screenshot({ path: join(artefatos, 'qr.png') });
});

test('scanning and synchronising: autenticada, milestones, then pronta with the digits', async () => {
  await pagina.evaluate((numero) => window.simulado.escanear({ numero }), NUMERO);
  await esperarMensagem((m) => m.tipo === 'autenticada', 'autenticada');
  await pagina.evaluate(() => window.simulado.sincronizar());
  const pronta = await esperarMensagem((m) => m.tipo === 'pronta', 'pronta');
  assert.equal(pronta.dados, NUMERO);

  const primeiroQr = posicao((m) => m.tipo === 'qr' && typeof m.dados === 'string');
  const autenticada = posicao((m) => m.tipo === 'autenticada');
  const indicePronta = posicao((m) => m.tipo === 'pronta');
  assert.ok(primeiroQr < autenticada && autenticada < indicePronta, 'qr, then autenticada, then pronta');
  const etapas = recebidas.filter((m) => m.tipo === 'etapa').map((m) => m.dados.nome);
  for (const nome of ['eventos_ligados', 'conn.authenticated', 'sincronizando', 'conn.main_ready']) {
    assert.ok(etapas.includes(nome), `milestone ${nome}`);
  }
  const ultimaEtapa = recebidas.filter((m) => m.tipo === 'etapa').at(-1).dados;
  assert.deepEqual(
    { autenticada: ultimaEtapa.autenticada, principalPronta: ultimaEtapa.principalPronta, modo: ultimaEtapa.modo },
    { autenticada: true, principalPronta: true, modo: 'MAIN' }
  );
  assert.equal(sem('autenticada').length, 1);
  assert.equal(sem('pronta').length, 1);
});

test('a command through the host wrapper comes back as exactly one reply', async () => {
  const id = 'cmd-"1"\\a';
  const antes = recebidas.length;
  await pagina.evaluate(embrulharComando(id, 'abrirSessao', {}));
  const resposta = await esperarMensagem((m) => m.tipo === 'miru:canal-resposta', 'miru:canal-resposta');
  assert.deepEqual(resposta.dados, { id, resultado: { status: 'ATIVA', numeroE164: '+' + NUMERO } });
  // abrirSessao also re-announced the state as ordinary events
  const depois = recebidas.slice(antes).map((m) => m.tipo);
  assert.deepEqual(depois.filter((t) => t !== 'etapa'), ['autenticada', 'pronta', 'miru:canal-resposta']);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(sem('miru:canal-resposta').length, 1);
});

test('a text sent through the wrapper, a message and a call received, and the screen', async () => {
  await pagina.evaluate(embrulharComando('cmd-2', 'enviarTexto', { destino: '5511912345678@c.us', texto: 'Bom dia! Segue o orçamento.' }));
  const resposta = await esperarMensagem((m) => m.tipo === 'miru:canal-resposta' && m.dados.id === 'cmd-2', 'reply to cmd-2');
  assert.equal(resposta.dados.resultado.ok, true);
  await esperarMensagem((m) => m.tipo === 'confirmacao' && m.dados.ids[0] === resposta.dados.resultado.mensagemId, 'confirmacao');

  await pagina.evaluate(() => window.simulado.definirContato('190000000000077@lid', '5511912345678'));
  await pagina.evaluate(() => window.simulado.receberMensagem({ de: '190000000000077@lid', comoLid: true, texto: 'Obrigado, vou ver.' }));
  const mensagem = await esperarMensagem((m) => m.tipo === 'mensagem', 'mensagem');
  assert.equal(mensagem.dados.de, '5511912345678@c.us');
  assert.equal(mensagem.dados.texto, 'Obrigado, vou ver.');

  await pagina.evaluate(() => window.simulado.tocarChamada({ de: '5511912345678', video: true }));
  const chamada = await esperarMensagem((m) => m.tipo === 'chamada', 'chamada');
  assert.equal(chamada.dados.video, true);

  await pagina.screenshot({ path: join(artefatos, 'conversa.png') });
  assert.deepEqual(errosDaPagina, []);
});
