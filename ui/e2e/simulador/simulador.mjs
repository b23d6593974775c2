// The local backend simulator (build/miru-backend-dev, built by the repository's CMake) for the
// browser scenarios: started on a free port, and a forwarder that hands it the page's /v1
// requests exactly as the desktop host does, cookies included.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

export const PROGRAMA = fileURLToPath(new URL("../../../build/miru-backend-dev", import.meta.url));

export async function iniciarSimulador() {
  if (!existsSync(PROGRAMA)) throw new Error(`falta ${PROGRAMA}: cmake --build build --target miru-backend-dev`);
  const pasta = await mkdtemp(join(tmpdir(), "miru-simulador-"));
  const arquivo = join(pasta, "enderecos.env");
  const processo = spawn(PROGRAMA, ["--porta", "0", "--enderecos", arquivo], { stdio: ["ignore", "ignore", "pipe"] });
  let registro = "";
  processo.stderr.on("data", (parte) => (registro += parte));
  const limite = Date.now() + 15_000;
  while (!existsSync(arquivo)) {
    if (processo.exitCode !== null || Date.now() > limite) throw new Error(`o simulador não abriu:\n${registro}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const linhas = Object.fromEntries(
    (await readFile(arquivo, "utf8"))
      .split("\n")
      .filter((l) => l.includes("="))
      .map((l) => [l.slice(0, l.indexOf("=")), l.slice(l.indexOf("=") + 1)]),
  );
  return {
    api: linhas.MIRU_CLIENTE_API_URL,
    registro: () => registro,
    async fechar() {
      processo.kill("SIGTERM");
      await new Promise((r) => (processo.exitCode !== null ? r() : processo.once("exit", r)));
      await rm(pasta, { recursive: true, force: true });
    },
  };
}

const REPASSADOS = ["authorization", "content-type", "cookie", "x-quorvel-csrf"];

/** An `api` for iniciarServidor that forwards every /v1 request to the simulator. */
export function repassarPara(base) {
  return async (pedido) => {
    const cabecalhos = Object.fromEntries(REPASSADOS.filter((n) => pedido.cabecalhos[n]).map((n) => [n, pedido.cabecalhos[n]]));
    const consulta = pedido.consulta.toString();
    const resposta = await fetch(`${base}${pedido.caminho}${consulta ? `?${consulta}` : ""}`, {
      method: pedido.metodo,
      headers: cabecalhos,
      body: pedido.corpo && pedido.metodo !== "GET" ? pedido.corpo : undefined,
    });
    const devolvidos = { "content-type": resposta.headers.get("content-type") ?? "text/plain" };
    const cookies = resposta.headers.getSetCookie();
    if (cookies.length) devolvidos["set-cookie"] = cookies;
    return { status: resposta.status, texto: await resposta.text(), cabecalhos: devolvidos };
  };
}
