// Render times of the users screen (1,000 people) and of the company dashboard (30 days ×
// 20 numbers) in Debian's chromium, beside a floor measured in the same pages: the bare
// React table or chart with as many rows, filtered by the same kind of select.
import { createServer } from "node:http";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";

const aqui = fileURLToPath(new URL(".", import.meta.url));
const ui = join(aqui, "../../../ui");
const RODADAS = Number(process.argv[2] ?? 15);
const QUADRO_MS = 16;

const { build } = await import(join(ui, "node_modules/vite/dist/node/index.js"));
const { default: react } = await import(join(ui, "node_modules/@vitejs/plugin-react/dist/index.js"));
const { chromium } = await import(join(ui, "node_modules/playwright-core/index.mjs"));

const saida = await mkdtemp(join(tmpdir(), "miru-bancada-"));
const modulos = (nome) => join(ui, "node_modules", nome);
await build({
  configFile: false,
  logLevel: "silent",
  root: aqui,
  base: "./",
  plugins: [react()],
  resolve: {
    alias: {
      react: modulos("react"),
      "react-dom": modulos("react-dom"),
      "react-router": modulos("react-router"),
      "@tanstack/react-query": modulos("@tanstack/react-query"),
    },
  },
  build: { outDir: saida, target: "es2022", emptyOutDir: true },
});

const TIPOS = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const servidor = createServer(async (req, res) => {
  const caminho = join(saida, new URL(req.url, "http://x").pathname.replace(/^\/+/, "") || "index.html");
  try {
    const corpo = await readFile(caminho);
    res.writeHead(200, { "content-type": TIPOS[extname(caminho)] ?? "application/octet-stream" });
    res.end(corpo);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => servidor.listen(0, "127.0.0.1", r));
const endereco = `http://127.0.0.1:${servidor.address().port}/index.html`;

function mediana(valores) {
  const v = [...valores].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

const navegador = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});

/** One round: mount the screen, then go to the filtered view and back, as its own select does. */
async function rodada(pagina, tela, rotulo, filtrado) {
  return pagina.evaluate(
    async ({ tela, rotulo, filtrado }) => {
      const montagem = window.bancada.montar(tela);
      const antes = window.bancada.assinatura();
      const ida = await window.bancada.escolher(rotulo, filtrado);
      const filtrada = window.bancada.assinatura();
      const volta = await window.bancada.escolher(rotulo, "");
      if (filtrada === antes || window.bancada.assinatura() !== antes) throw new Error(`${tela}: the change did not apply in time`);
      return { montagem, ida, volta };
    },
    { tela, rotulo, filtrado },
  );
}

const casos = [
  { nome: "users screen, 1,000 people", tela: "usuarios", rotulo: "Cargo", filtrado: "supervisor" },
  { nome: "dashboard, 30 days x 20 numbers", tela: "painel", rotulo: "Número do gráfico", filtrado: "n3" },
];

try {
  const pagina = await navegador.newPage({ viewport: { width: 1280, height: 800 } });
  await pagina.goto(endereco);
  await pagina.waitForFunction(() => window.bancada !== undefined);
  console.log(`render times in chromium, median of ${RODADAS} rounds (ms); floor = the bare React table or chart`);
  for (const caso of casos) {
    const medidas = { tela: [], piso: [] };
    await rodada(pagina, caso.tela, caso.rotulo, caso.filtrado); // warm-up
    await rodada(pagina, `${caso.tela}-piso`, caso.rotulo, caso.filtrado);
    for (let i = 0; i < RODADAS; i++) {
      medidas.tela.push(await rodada(pagina, caso.tela, caso.rotulo, caso.filtrado));
      medidas.piso.push(await rodada(pagina, `${caso.tela}-piso`, caso.rotulo, caso.filtrado));
    }
    console.log(`== ${caso.nome}`);
    for (const fase of ["montagem", "ida", "volta"]) {
      const tela = mediana(medidas.tela.map((m) => m[fase]));
      const piso = mediana(medidas.piso.map((m) => m[fase]));
      const rotulo = { montagem: "first render", ida: "filter change (fewer rows)", volta: "filter change (back to all)" }[fase];
      const quadro = fase === "montagem" ? "" : `  frame budget ${QUADRO_MS} ms: ratio ${(tela / QUADRO_MS).toFixed(2)}`;
      console.log(`${rotulo.padEnd(30)} ${tela.toFixed(1).padStart(7)}  floor ${piso.toFixed(1).padStart(6)}  ratio ${(tela / piso).toFixed(2)}${quadro}`);
    }
  }
} finally {
  await navegador.close();
  servidor.close();
  await rm(saida, { recursive: true, force: true });
}
