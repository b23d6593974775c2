// Test fixture: one simulated WhatsApp Web page per test, in its own jsdom window,
// with our three scripts composed and evaluated at "document start" as the host does
// (WA-JS's slot left empty: the simulation provides WPP), the simulated page's own
// script after them, and the window's clocks driven by vitest's fake timers.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';
import { vi } from 'vitest';
import { comporScriptDeInicio } from '../compor.js';
import { comVersao } from '../versao.mjs';

const raiz = join(dirname(fileURLToPath(import.meta.url)), '..');
const pastaDoSimulado = join(raiz, '..', 'tools', 'whatsapp-simulado');

export const textos = {
  ponte: readFileSync(join(raiz, 'ponte.js'), 'utf8'),
  despachante: comVersao(readFileSync(join(raiz, 'despachante.js'), 'utf8')),
  ligarEventos: readFileSync(join(raiz, 'ligar-eventos.js'), 'utf8')
};
export const scriptDeInicio = comporScriptDeInicio({ ...textos, waJs: '' });
const simuladoJs = readFileSync(join(pastaDoSimulado, 'simulado.js'), 'utf8');
const indexHtml = readFileSync(join(pastaDoSimulado, 'index.html'), 'utf8');

export const AGORA = new Date('2024-05-01T12:00:00.000Z');

// The page's timers and clock are the test's fake ones.
function usarRelogioFalso(w) {
  w.setTimeout = (...a) => setTimeout(...a);
  w.clearTimeout = (t) => clearTimeout(t);
  w.setInterval = (...a) => setInterval(...a);
  w.clearInterval = (t) => clearInterval(t);
  w.Date = Date;
}

export function ligarRelogioFalso() {
  vi.useFakeTimers({ now: AGORA, toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
}

/**
 * Opens the simulated page. Options:
 *  - busca: query string for the simulated page (e.g. '?inicio=conectada')
 *  - scripts: false to leave our scripts out (the page as a plain browser sees it)
 *  - waJs: a WA-JS text for its slot in the composed script (empty by default)
 */
export async function abrirPagina({ busca = '', scripts = true, waJs = '' } = {}) {
  ligarRelogioFalso();
  const dom = new JSDOM(indexHtml, { url: 'http://simulado.test/' + busca, runScripts: 'outside-only' });
  const w = dom.window;
  usarRelogioFalso(w);
  const postadas = [];
  const instantes = []; // the fake clock's time of each of postadas

  // The dispatcher's word to the host that the document can take commands, set apart so the
  // tests see the page's events only.
  const prontidao = [];
  w.chrome = {
    webview: {
      postMessage: (texto) => {
        if (JSON.parse(texto).tipo === 'miru:canal-pronto') return prontidao.push(texto);
        instantes.push(Date.now());
        return postadas.push(texto);
      }
    }
  };

  const carregou = new Promise((resolve) => w.addEventListener('load', resolve));
  if (scripts) w.eval(waJs ? comporScriptDeInicio({ ...textos, waJs }) : scriptDeInicio);
  w.eval(simuladoJs);
  await carregou;
  // jsdom cannot navigate; logouts here go straight back to a new QR instead.
  w.simulado.recarregarAoSair(false);

  const pagina = {
    window: w,
    prontidao: () => prontidao.map((t) => JSON.parse(t)),
    sim: w.simulado,
    postadas,
    /** Every page message so far, parsed. */
    mensagens: () => postadas.map((t) => JSON.parse(t)),
    /** Page messages of one kind (or all but milestones when no kind is given). */
    de: (tipo) => pagina.mensagens().filter((m) => (tipo ? m.tipo === tipo : m.tipo !== 'etapa')),
    etapas: () => pagina.mensagens().filter((m) => m.tipo === 'etapa').map((m) => m.dados.nome),
    /** When each of mensagems() was posted, on the fake clock (ms). */
    instantes: () => [...instantes],
    limpar: () => {
      postadas.length = 0;
      instantes.length = 0;
    },
    avancar: (ms) => vi.advanceTimersByTimeAsync(ms),
    /** Waits out the 250 ms binding poll. */
    ligar: async () => {
      await vi.advanceTimersByTimeAsync(250);
    },
    despachar: (metodo, carga) => w.miruCanal.despachar(metodo, carga),
    fechar: () => {
      vi.clearAllTimers();
      vi.useRealTimers();
      w.close();
    }
  };
  return pagina;
}
