// A tiny static file server on a free loopback port, for the simulated page.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

const TIPOS = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.md': 'text/plain; charset=utf-8'
};

export async function servirPasta(pasta) {
  const raiz = normalize(pasta + sep);
  const servidor = createServer(async (pedido, resposta) => {
    try {
      const caminho = decodeURIComponent(new URL(pedido.url, 'http://x').pathname);
      let arquivo = normalize(join(raiz, caminho));
      // never outside the folder
      if (!arquivo.startsWith(raiz)) throw new Error('fora da pasta');
      if ((await stat(arquivo)).isDirectory()) arquivo = join(arquivo, 'index.html');
      await stat(arquivo);
      resposta.writeHead(200, { 'content-type': TIPOS[extname(arquivo)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      createReadStream(arquivo).pipe(resposta);
    } catch {
      resposta.writeHead(404, { 'content-type': 'text/plain' });
      resposta.end('nao encontrado');
    }
  });
  await new Promise((resolve) => servidor.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${servidor.address().port}/`,
    fechar: () => new Promise((resolve) => servidor.close(resolve))
  };
}
