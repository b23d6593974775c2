import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { comSessao, semSessao } from "./backend.mjs";
import { comNavegador, fotografar } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

const FUNDO_ESCURO = "rgb(13, 14, 18)";
const FUNDO_CLARO = "rgb(243, 244, 246)";

async function guardarTema(contexto, tema) {
  await contexto.addInitScript((t) => {
    if (!sessionStorage.getItem("tema-posto")) {
      localStorage.setItem("miru-tema", t);
      sessionStorage.setItem("tema-posto", "1");
    }
  }, tema);
}

describe("shell page, built and served", () => {
  let servidor;
  let api = () => undefined;
  before(async () => {
    servidor = await iniciarServidor((pedido) => api(pedido));
  });
  after(async () => {
    await servidor.fechar();
  });

  it("shows the splash while the session is being asked", async () => {
    api = (pedido) => (pedido.caminho === "/v1/auth/refresh" ? { status: 401, atrasoMs: 3000 } : undefined);
    await comNavegador(async (pagina) => {
      await pagina.goto(servidor.endereco);
      const splash = pagina.getByRole("status");
      await splash.waitFor();
      assert.equal((await splash.textContent()).trim(), "Abrindo o MIRU…");
      assert.equal(await splash.getAttribute("aria-live"), "polite");
      await fotografar(pagina, "splash");
    });
  });

  it("shows the login screen when /v1/me answers 401", async () => {
    api = (pedido) => {
      if (pedido.caminho === "/v1/auth/refresh") return { json: { accessToken: "tk" } };
      if (pedido.caminho === "/v1/me") return { status: 401, json: { codigo: "NAO_AUTENTICADO" } };
      return undefined;
    };
    await comNavegador(async (pagina) => {
      await pagina.goto(servidor.endereco);
      await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
      await fotografar(pagina, "entrar-claro");
    });
    const refresh = servidor.pedidos.find((p) => p.caminho === "/v1/auth/refresh");
    assert.equal(refresh.cabecalhos["x-quorvel-csrf"], "1");
  });

  for (const tema of ["claro", "escuro"]) {
    it(`lays out the shell once a session exists (${tema})`, async () => {
      api = comSessao();
      await comNavegador(async (pagina, contexto) => {
        await guardarTema(contexto, tema);
        await pagina.goto(servidor.endereco);
        await pagina.getByRole("navigation", { name: "Menu principal" }).waitFor();
        await pagina.getByRole("heading", { name: "Início" }).waitFor();
        const colunas = await pagina.locator(".casca").evaluate((e) => getComputedStyle(e).gridTemplateColumns);
        assert.match(colunas, /^248px /);
        const fundo = await pagina.evaluate(() => getComputedStyle(document.body).backgroundColor);
        assert.equal(fundo, tema === "escuro" ? FUNDO_ESCURO : FUNDO_CLARO);
        await pagina.evaluate(() => document.fonts.ready);
        await fotografar(pagina, `casca-${tema}`);
      });
    });
  }

  it("narrows the side menu to 60 px at 760 px of width", async () => {
    api = comSessao();
    await comNavegador(
      async (pagina) => {
        await pagina.goto(servidor.endereco);
        await pagina.getByRole("navigation", { name: "Menu principal" }).waitFor();
        const largura = await pagina.locator(".menu-lateral").evaluate((e) => e.getBoundingClientRect().width);
        assert.equal(largura, 60);
        assert.equal(await pagina.getByText("Blacklist", { exact: true }).isVisible(), false);
        await fotografar(pagina, "casca-estreita");
      },
      { largura: 760, altura: 700 },
    );
  });

  it("paints dark before the script runs when escuro is stored", async () => {
    api = semSessao();
    servidor.atrasar(".js", 2500);
    try {
      await comNavegador(async (pagina, contexto) => {
        await guardarTema(contexto, "escuro");
        await pagina.goto(servidor.endereco, { waitUntil: "commit" });
        await pagina.waitForFunction(() => document.styleSheets.length > 0 && document.body !== null);
        const antes = await pagina.evaluate(() => ({
          tema: document.documentElement.getAttribute("data-tema"),
          fundo: getComputedStyle(document.body).backgroundColor,
          app: document.getElementById("raiz").childElementCount,
        }));
        assert.deepEqual(antes, { tema: "escuro", fundo: FUNDO_ESCURO, app: 0 });
      });
    } finally {
      servidor.atrasar(".js", 0);
    }
  });

  it("follows a dark system when nothing is stored", async () => {
    api = semSessao();
    await comNavegador(
      async (pagina) => {
        await pagina.goto(servidor.endereco);
        await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
        assert.equal(await pagina.evaluate(() => getComputedStyle(document.body).backgroundColor), FUNDO_ESCURO);
        await pagina.emulateMedia({ colorScheme: "light" });
        assert.equal(await pagina.evaluate(() => getComputedStyle(document.body).backgroundColor), FUNDO_CLARO);
      },
      { esquema: "dark" },
    );
  });

  it("shows the not-found screen for an unknown route", async () => {
    api = comSessao();
    await comNavegador(async (pagina) => {
      await pagina.goto(`${servidor.endereco}/#/minha-conta`);
      await pagina.getByRole("heading", { name: "Esta página não existe" }).waitFor();
      assert.equal(await pagina.getByText("404", { exact: true }).isVisible(), true);
      await fotografar(pagina, "nao-encontrada");
      await pagina.getByRole("button", { name: "Voltar" }).click();
      await pagina.getByRole("heading", { name: "Início" }).waitFor();
    });
  });

  it("answers any page name with the entry document, as the host does", async () => {
    api = semSessao();
    await comNavegador(async (pagina) => {
      await pagina.goto(`${servidor.endereco}/login.html`);
      await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
    });
  });
});
