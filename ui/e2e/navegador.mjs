import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const ARTEFATOS = fileURLToPath(new URL("../../artefatos/ui/", import.meta.url));

const ARGUMENTOS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Runs `fn(pagina, contexto)` in a fresh Debian chromium with its own empty profile. */
export async function comNavegador(fn, { largura = 1280, altura = 800, esquema = "light", movimento = "no-preference" } = {}) {
  const perfil = await mkdtemp(join(tmpdir(), "miru-e2e-"));
  const contexto = await chromium.launchPersistentContext(perfil, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ARGUMENTOS,
    viewport: { width: largura, height: altura },
    colorScheme: esquema,
    reducedMotion: movimento,
    locale: "pt-BR",
  });
  try {
    const pagina = contexto.pages()[0] ?? (await contexto.newPage());
    const externos = [];
    pagina.on("request", (pedido) => {
      const url = pedido.url();
      if (!url.startsWith("http://127.0.0.1:") && !url.startsWith("data:") && !url.startsWith("blob:")) externos.push(url);
    });
    await fn(pagina, contexto);
    if (externos.length) throw new Error(`a página buscou endereços de fora: ${externos.join(", ")}`);
  } finally {
    await contexto.close();
    await rm(perfil, { recursive: true, force: true });
  }
}

export async function fotografar(pagina, nome) {
  await mkdir(ARTEFATOS, { recursive: true });
  await pagina.screenshot({ path: join(ARTEFATOS, `${nome}.png`) });
}
