// Serves the built page the way the desktop host does (unknown paths get index.html)
// and hands /v1 requests to the test's own mock backend.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

const DIST = fileURLToPath(new URL("../dist/", import.meta.url));

const TIPOS = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".txt": "text/plain; charset=utf-8",
};

async function arquivoDoSite(caminho) {
  const relativo = normalize(decodeURIComponent(caminho)).replace(/^([/\\])+/, "");
  const completo = join(DIST, relativo);
  if (!completo.startsWith(DIST)) return join(DIST, "index.html");
  try {
    if ((await stat(completo)).isFile()) return completo;
  } catch {
    // falls through to the entry document
  }
  return join(DIST, "index.html");
}

function lerCorpo(pedido) {
  return new Promise((resolver) => {
    const partes = [];
    pedido.on("data", (p) => partes.push(p));
    pedido.on("end", () => resolver(Buffer.concat(partes).toString("utf8")));
  });
}

/**
 * api(pedido) returns { status, json?, texto?, cabecalhos?, atrasoMs? } or undefined (404 JSON);
 * `pedido` carries metodo, caminho, consulta (the search parameters), cabecalhos and corpo.
 * `pedidos` records every API call for the test to inspect.
 */
export async function iniciarServidor(api = () => undefined) {
  const pedidos = [];
  const atrasos = new Map();
  const servidor = createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    if (url.pathname.startsWith("/v1/")) {
      const corpo = await lerCorpo(req);
      const pedido = { metodo: req.method, caminho: url.pathname, consulta: url.searchParams, cabecalhos: req.headers, corpo };
      pedidos.push(pedido);
      const resposta = (await api(pedido)) ?? { status: 404, json: { codigo: "NAO_ENCONTRADO" } };
      if (resposta.atrasoMs) await new Promise((r) => setTimeout(r, resposta.atrasoMs));
      const texto = resposta.json !== undefined ? JSON.stringify(resposta.json) : (resposta.texto ?? "");
      res.writeHead(resposta.status ?? 200, {
        "content-type": resposta.json !== undefined ? "application/json" : "text/plain",
        ...resposta.cabecalhos,
      });
      res.end(resposta.status === 204 ? undefined : texto);
      return;
    }
    const arquivo = await arquivoDoSite(url.pathname);
    const atraso = url.pathname.startsWith("/assets/") ? (atrasos.get(extname(arquivo)) ?? 0) : 0;
    if (atraso) await new Promise((r) => setTimeout(r, atraso));
    res.writeHead(200, { "content-type": TIPOS[extname(arquivo)] ?? "application/octet-stream" });
    res.end(await readFile(arquivo));
  });
  await new Promise((resolver) => servidor.listen(0, "127.0.0.1", resolver));
  const { port } = servidor.address();
  return {
    endereco: `http://127.0.0.1:${port}`,
    pedidos,
    /** Holds back the page's bundle files of one extension (".js" keeps the app from starting). */
    atrasar(extensao, ms) {
      atrasos.set(extensao, ms);
    },
    fechar: () =>
      new Promise((resolver) => {
        servidor.closeAllConnections();
        servidor.close(resolver);
      }),
  };
}
