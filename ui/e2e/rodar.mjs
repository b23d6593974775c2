// Runs the browser scenarios against the built page; `npm run build` must have run.
//   node e2e/rodar.mjs            the scenarios with mocked backends (e2e/*.test.mjs)
//   node e2e/rodar.mjs simulador  the scenarios against build/miru-backend-dev (e2e/simulador/)
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";

const pasta = process.argv[2] ? `./${process.argv[2]}/` : ".";
const aqui = fileURLToPath(new URL(pasta, import.meta.url));
if (!existsSync(fileURLToPath(new URL("../dist/index.html", import.meta.url)))) {
  console.error("ui/dist não existe: rode npm run build antes do e2e");
  process.exit(1);
}
if (!existsSync("/usr/bin/chromium")) {
  console.error("falta o chromium do Debian: apt-get install -y chromium");
  process.exit(1);
}
const arquivos = readdirSync(aqui)
  .filter((nome) => nome.endsWith(".test.mjs"))
  .map((nome) => `${aqui}${nome}`);
const resultado = spawnSync(process.execPath, ["--test", "--test-concurrency=1", ...arquivos], { stdio: "inherit" });
process.exit(resultado.status ?? 1);
