// Compose the document-start script (as the host does, once per account webview) and
// evaluate it in fresh chromium pages; the floor is WA-JS evaluated alone in the same
// pages, alternating with the composed script so both see the same noise.
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { calcoDoPostMessage, comporScriptDeInicio } from '../../page-engine/compor.js';
import { abrirChromium } from '../../page-engine/e2e/navegador.js';

const dist = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'page-engine', 'dist');
const RODADAS = Number(process.argv[2] ?? 10);

const partes = {
  ponte: await readFile(join(dist, 'ponte.js'), 'utf8'),
  waJs: await readFile(join(dist, 'wa-js.js'), 'utf8'),
  despachante: await readFile(join(dist, 'despachante.js'), 'utf8'),
  ligarEventos: await readFile(join(dist, 'ligar-eventos.js'), 'utf8')
};

function mediana(valores) {
  const v = [...valores].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

// Composing: the work the host repeats per account webview, down to the UTF-8 bytes it
// hands to the webview (encoding also flattens V8's lazy string concatenation).
const composicoes = [];
let script = '';
for (let i = 0; i < 200; i++) {
  const t0 = performance.now();
  script = comporScriptDeInicio(partes);
  Buffer.from(script, 'utf8');
  composicoes.push(performance.now() - t0);
}

const { contexto, fechar } = await abrirChromium();
// A unique trailing comment defeats V8's per-source compile cache between rounds.
async function avaliar(texto, rodada) {
  const pagina = await contexto.newPage();
  await pagina.goto('about:blank');
  await pagina.evaluate(calcoDoPostMessage('__descartar') + 'window.__descartar = function () {};');
  const ms = await pagina.evaluate((fonte) => {
    const t0 = performance.now();
    (0, eval)(fonte);
    return performance.now() - t0;
  }, texto + '\n//# rodada ' + rodada);
  await pagina.close();
  return ms;
}

const piso = [];
const composto = [];
try {
  await avaliar(script, -1); // warm-up, not counted
  for (let i = 0; i < RODADAS; i++) {
    piso.push(await avaliar(partes.waJs, i));
    composto.push(await avaliar(script, i));
  }
} finally {
  await fechar();
}

const m = { compor: mediana(composicoes), piso: mediana(piso), composto: mediana(composto) };
const kib = (s) => (Buffer.byteLength(s) / 1024).toFixed(0) + ' KiB';
console.log(`page-engine bench (${RODADAS} rounds, medians, chromium ${contexto.browser()?.version() ?? ''})`.trim());
console.log(`  compose document-start script (${kib(script)}):  ${m.compor.toFixed(3)} ms`);
console.log(`  floor: evaluate WA-JS alone (${kib(partes.waJs)}):    ${m.piso.toFixed(2)} ms`);
console.log(`  evaluate composed document-start script:       ${m.composto.toFixed(2)} ms`);
console.log(`  ratio evaluate composed / floor:               ${(m.composto / m.piso).toFixed(3)}`);
console.log(`  ratio compose + evaluate / floor:              ${((m.compor + m.composto) / m.piso).toFixed(3)}`);
