import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const ui = process.argv[2];
const META_SCRIPT_KB = 150;
// What a start parses before it draws: the entry script (sign-in and home); the other screens load when opened.
const META_INICIAL_KB = 110;

const kb = (bytes) => bytes / 1024;
const gz = (conteudo) => gzipSync(conteudo, { level: 9 }).length;

function arquivoUnico(pasta, extensao) {
  const achados = readdirSync(pasta).filter((n) => n.startsWith("index-") && n.endsWith(extensao));
  if (achados.length !== 1) throw new Error(`expected one index-*${extensao} in ${pasta}, found ${achados.length}`);
  return join(pasta, achados[0]);
}

/** The same build settings over an entry that only wires the three libraries together. */
async function piso() {
  const { build } = await import(join(ui, "node_modules/vite/dist/node/index.js"));
  const pasta = join(ui, "node_modules/.cache/bench-piso");
  mkdirSync(pasta, { recursive: true });
  writeFileSync(
    join(pasta, "entrada.js"),
    `import { createElement as h, StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { HashRouter, Routes, Route, NavLink, useNavigate } from "react-router";
import { QueryClient, QueryClientProvider, useQuery } from "@tanstack/react-query";
function Tela() {
  const q = useQuery({ queryKey: ["x"], queryFn: () => fetch("/v1/me").then((r) => r.json()) });
  const ir = useNavigate();
  return h("button", { onClick: () => ir("/b") }, String(q.data), h(NavLink, { to: "/" }, "a"));
}
createRoot(document.getElementById("raiz")).render(
  h(StrictMode, null, h(QueryClientProvider, { client: new QueryClient() },
    h(HashRouter, null, h(Routes, null, h(Route, { path: "*", element: h(Tela) }))))));
`,
  );
  const saida = await build({
    configFile: false,
    logLevel: "silent",
    root: pasta,
    build: { write: false, target: "es2022", rollupOptions: { input: join(pasta, "entrada.js") } },
  });
  const pedacos = (Array.isArray(saida) ? saida : [saida]).flatMap((s) => s.output);
  return pedacos.filter((p) => p.type === "chunk").reduce((soma, p) => soma + gz(p.code), 0);
}

const assets = join(ui, "dist/assets");
const inicial = gz(readFileSync(arquivoUnico(assets, ".js")));
const todos = (extensao) =>
  readdirSync(assets)
    .filter((n) => n.endsWith(extensao))
    .reduce((soma, n) => soma + gz(readFileSync(join(assets, n))), 0);
const script = todos(".js");
const estilo = todos(".css");
const base = await piso();

const linha = (rotulo, valor, extra) => console.log(`${rotulo.padEnd(40)} ${kb(valor).toFixed(1).padStart(7)} KB  ${extra}`);
linha("start script (gzip)", inicial, `goal <= ${META_INICIAL_KB} KB: ratio ${(kb(inicial) / META_INICIAL_KB).toFixed(2)}`);
linha("all scripts (gzip)", script, `goal <= ${META_SCRIPT_KB} KB: ratio ${(kb(script) / META_SCRIPT_KB).toFixed(2)}`);
linha("style sheets (gzip)", estilo, "");
linha("floor: react + router + query (gzip)", base, `script / floor: ratio ${(script / base).toFixed(2)}`);
linha("start script over the floor (gzip)", inicial - base, "the page's own code parsed at start");
if (kb(script) > META_SCRIPT_KB || kb(inicial) > META_INICIAL_KB) {
  console.log("a script is over its goal");
  process.exitCode = 1;
}
