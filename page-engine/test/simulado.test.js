// The simulated page as a person uses it: its control panel drives the same flows
// the engine reports.
import { afterEach, describe, expect, test } from 'vitest';
import { abrirPagina } from './pagina.js';

let pagina;
afterEach(() => pagina?.fechar());

function painel() {
  return pagina.window.document.getElementById('controles').shadowRoot;
}

function clicar(rotulo) {
  const botao = [...painel().querySelectorAll('button')].find((b) => b.textContent === rotulo);
  if (!botao) throw new Error('sem botao ' + rotulo);
  botao.click();
}

// Groups are found by their legend: the panel gains groups over time.
function preencher(legenda, rotulo, valor) {
  const grupo = [...painel().querySelectorAll('fieldset')].find((g) => g.querySelector('legend').textContent === legenda);
  if (!grupo) throw new Error('sem grupo ' + legenda);
  const campo = [...grupo.querySelectorAll('label')].find((l) => l.textContent.startsWith(rotulo)).querySelector('input, select');
  if (campo.type === 'checkbox') campo.checked = valor;
  else campo.value = valor;
  campo.dispatchEvent(new pagina.window.Event('change'));
}

async function ligada(busca = '') {
  pagina = await abrirPagina({ busca });
  await pagina.ligar();
  pagina.limpar();
}

describe('control panel', () => {
  test('scanning logs in as the typed number and synchronises by itself 1.5 s later', async () => {
    await ligada();
    preencher('Sessão', 'Número da conta', '55 (21) 98888-7777');
    clicar('Escanear QR');
    expect(pagina.de()).toEqual([{ tipo: 'qr', dados: null }, { tipo: 'autenticada', dados: null }]);
    await pagina.avancar(1499);
    expect(pagina.de('pronta')).toEqual([]);
    await pagina.avancar(1);
    expect(pagina.de('pronta')).toEqual([{ tipo: 'pronta', dados: '5521988887777' }]);
    expect(pagina.window.document.querySelector('.perfil strong').textContent).toBe('+5521988887777');
  });

  test('unticking "Sincronizar sozinho" leaves the account in SYNCING', async () => {
    await ligada();
    preencher('Sessão', 'Sincronizar sozinho', false);
    clicar('Escanear QR');
    await pagina.avancar(5000);
    expect(pagina.sim.estado()).toMatchObject({ tela: 'sincronizando', modo: 'SYNCING' });
    clicar('Sincronizar');
    expect(pagina.de('pronta')).toHaveLength(1);
  });

  test('the "use here" screen shows exactly two buttons to the page, and the engine gets past it', async () => {
    await ligada('?inicio=conectada');
    preencher('Sessão', 'Tela “usar aqui”', 'ausente');
    clicar('Travar em “usar aqui”');
    const doc = pagina.window.document;
    expect([...doc.querySelectorAll('button, [role="button"]')].map((b) => b.textContent)).toEqual(['Fechar', 'Usar aqui']);
    await pagina.avancar(2000);
    expect(pagina.etapas()).toContain('janela_retomada_pelo_botao');
    expect(pagina.sim.estado().tela).toBe('principal');
  });

  test('a media message from a LID, then the seller\'s message acknowledged as read', async () => {
    await ligada('?inicio=conectada');
    preencher('Receber mensagem', 'Tipo', 'imagem');
    preencher('Receber mensagem', 'Texto ou legenda', 'foto do produto');
    preencher('Receber mensagem', 'Remetente chega como LID', true);
    clicar('Receber');
    await pagina.avancar(0);
    expect(pagina.de('mensagem')[0].dados).toMatchObject({ de: '5511912345678@c.us', tipo: 'midia', texto: 'foto do produto' });

    await pagina.despachar('enviarTexto', { destino: '5511912345678@c.us', texto: 'Custa R$ 10' });
    clicar('✓✓ Lida');
    const niveis = pagina.de('confirmacao').map((m) => m.dados.nivel);
    expect(niveis).toEqual(['enviada', 'lida']);
    expect(pagina.window.document.querySelector('.bolha.minha .ack').title).toBe('Lida');
  });

  test('a call rings until the engine rejects it', async () => {
    await ligada('?inicio=conectada');
    preencher('Chamada', 'Chamada de vídeo', true);
    clicar('Tocar');
    await pagina.avancar(0);
    const [chamada] = pagina.de('chamada');
    expect(chamada.dados.video).toBe(true);
    expect(pagina.window.document.querySelector('.chamada').textContent).toContain('tocando');
    expect(await pagina.despachar('recusarChamada', { chamadaId: chamada.dados.chamadaId })).toEqual({ ok: true });
    expect(pagina.window.document.querySelector('.chamada')).toBeNull();
  });

  test('logging out with a reason reports it and returns to a new QR', async () => {
    await ligada('?inicio=conectada');
    preencher('Sair', 'Motivo', 'account_locked');
    clicar('Sair');
    expect(pagina.de().map((m) => m.tipo)).toEqual(['motivo_saida', 'logout', 'qr']);
    expect(pagina.window.document.querySelector('.aviso').textContent).toContain('account_locked');
  });

  test('the event log lists what the simulation emitted, newest first', async () => {
    await ligada();
    clicar('Novo QR');
    const linhas = [...painel().querySelectorAll('#registro li')].map((li) => li.querySelector('strong').textContent);
    expect(linhas[0]).toBe('conn.auth_code_change');
  });
});
