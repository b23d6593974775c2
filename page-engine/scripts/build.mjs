// Writes the four script texts the desktop host embeds into dist/.
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { comVersao, versaoDoProduto } from '../versao.mjs';

const raiz = join(dirname(fileURLToPath(import.meta.url)), '..');
const destino = join(raiz, 'dist');
const require = createRequire(import.meta.url);

const waJs = require.resolve('@wppconnect/wa-js');
const versao = JSON.parse(await readFile(join(dirname(waJs), '..', 'package.json'), 'utf8')).version;

await rm(destino, { recursive: true, force: true });
await mkdir(destino, { recursive: true });
for (const nome of ['ponte.js', 'ligar-eventos.js']) {
  await copyFile(join(raiz, nome), join(destino, nome));
}
const produto = versaoDoProduto();
await writeFile(join(destino, 'despachante.js'), comVersao(await readFile(join(raiz, 'despachante.js'), 'utf8'), produto));
// The library's browser bundle, byte for byte.
await copyFile(waJs, join(destino, 'wa-js.js'));
console.log(`page-engine: dist/ponte.js, dist/wa-js.js (WA-JS ${versao}), dist/despachante.js (MIRU Cliente ${produto}), dist/ligar-eventos.js`);
