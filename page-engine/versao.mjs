// The release a reply names is the product version of the application manifest, which the
// client's build takes from the root CMakeLists.txt; the page engine's build reads the same line
// and writes it into despachante.js, so the number is typed once.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const MARCA_DA_VERSAO = '@MIRU_VERSAO@';

const raizDoProjeto = join(dirname(fileURLToPath(import.meta.url)), '..');

export function versaoDoProduto(cmakeLists = join(raizDoProjeto, 'CMakeLists.txt')) {
  const texto = readFileSync(cmakeLists, 'utf8');
  const achado = /^\s*project\s*\(\s*miru_cliente\b[^)]*?\bVERSION\s+([0-9]+(?:\.[0-9]+){0,3})[\s)]/m.exec(texto);
  if (!achado) throw new Error(`${cmakeLists}: project(miru_cliente VERSION ...) not found`);
  return achado[1];
}

export function comVersao(script, versao = versaoDoProduto()) {
  if (!script.includes(MARCA_DA_VERSAO)) throw new Error(`script without ${MARCA_DA_VERSAO}`);
  return script.replaceAll(MARCA_DA_VERSAO, versao);
}
