// Every screen and stage under axe-core, in both themes and at two window sizes, and the
// seller's way through the shell with the keyboard alone.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { after, describe, it } from "node:test";
import { criarEmpresa } from "./empresa.mjs";
import { comNavegador } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

const AXE = await readFile(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const TEMAS = [
  { tema: "claro", esquema: "light" },
  { tema: "escuro", esquema: "dark" },
];
const TAMANHOS = [
  { largura: 1280, altura: 800 },
  { largura: 900, altura: 700 },
];

const abertos = [];
after(async () => {
  await Promise.all(abertos.map((s) => s.fechar()));
});

/**
 * The company backend, but signed out until a login: the refresh cookie is refused, and the
 * login's e-mail picks the answer (a company choice, a code, or the session itself).
 */
function empresaComLogin(opcoes) {
  const empresa = criarEmpresa(opcoes);
  let dentro = false;
  const api = (pedido) => {
    const rota = `${pedido.metodo} ${pedido.caminho}`;
    if (rota === "POST /v1/auth/refresh" && !dentro) return { status: 401, json: { codigo: "NAO_AUTENTICADO" } };
    if (rota === "GET /v1/auth/recuperar") return { json: { ligada: true } };
    if (rota === "POST /v1/auth/login") {
      const { email } = JSON.parse(pedido.corpo || "{}");
      if (email === "duas@loja.com") {
        return { json: { desafio: "empresa", tokenDesafio: "d-1", empresas: [{ id: "c-1", nome: "Loja Azul" }, { id: "c-2", nome: "Loja Verde" }] } };
      }
      if (email === "codigo@loja.com") return { json: { desafio: "totp", tokenDesafio: "d-2" } };
      dentro = true;
      return { json: { accessToken: "tk-proprio" } };
    }
    if (rota === "POST /v1/auth/logout") dentro = false;
    return empresa.api(pedido);
  };
  return api;
}

async function servir(api) {
  const servidor = await iniciarServidor(api);
  abertos.push(servidor);
  return servidor;
}

/** Runs axe on the page as it stands; serious and critical findings fail the test. */
async function semViolacoes(pagina, onde) {
  await pagina.evaluate(() => document.fonts.ready);
  if (!(await pagina.evaluate(() => "axe" in window))) await pagina.addScriptTag({ content: AXE });
  const violacoes = await pagina.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ["violations"] });
    return r.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).slice(0, 5).join(" | ")}`);
  });
  assert.deepEqual(violacoes, [], `${onde}:\n${violacoes.join("\n")}`);
}

async function irPara(pagina, rota) {
  await pagina.evaluate((r) => {
    location.hash = r;
  }, rota);
}

for (const { tema, esquema } of TEMAS) {
  for (const { largura, altura } of TAMANHOS) {
    const onde = (o) => `${o}, ${tema}, ${largura}×${altura}`;
    const opcoes = { esquema, largura, altura };

    describe(`axe-core, ${tema} theme, ${largura}×${altura}`, () => {
      it("login stages", async () => {
        const servidor = await servir(empresaComLogin({ papel: "admin" }));
        await comNavegador(async (pagina) => {
          await pagina.goto(servidor.endereco);
          await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
          await semViolacoes(pagina, onde("credentials"));

          await pagina.getByRole("button", { name: "Esqueci minha senha" }).click();
          await pagina.getByRole("button", { name: /Voltar/ }).first().waitFor();
          await semViolacoes(pagina, onde("password recovery"));
          await pagina.getByRole("button", { name: /Voltar/ }).first().click();

          for (const [email, estagio] of [
            ["duas@loja.com", "company choice"],
            ["codigo@loja.com", "code"],
          ]) {
            await pagina.goto(servidor.endereco);
            await pagina.getByLabel("E-mail").fill(email);
            await pagina.getByLabel("Senha", { exact: true }).fill("uma senha qualquer");
            await pagina.getByRole("button", { name: "Entrar" }).click();
            await pagina.waitForFunction(() => !document.querySelector("#raiz h1")?.textContent?.startsWith("Entrar"));
            await semViolacoes(pagina, onde(estagio));
          }
        }, opcoes);
      });

      it("home of a seller, company dashboard, blacklist, teams", async () => {
        const vendedora = await servir(criarEmpresa({ papel: "operador" }).api);
        await comNavegador(async (pagina) => {
          await pagina.goto(`${vendedora.endereco}/#/`);
          await pagina.getByRole("region", { name: "Minha nota" }).waitFor();
          await semViolacoes(pagina, onde("home, personal view"));
        }, opcoes);

        const admin = await servir(criarEmpresa({ papel: "admin" }).api);
        await comNavegador(async (pagina) => {
          await pagina.goto(`${admin.endereco}/#/`);
          await pagina.getByRole("slider", { name: /Enviadas e respostas por dia/ }).waitFor();
          await pagina.getByRole("table", { name: "Dia a dia" }).or(pagina.getByRole("heading", { name: "Dia a dia" })).first().waitFor();
          await semViolacoes(pagina, onde("home, company dashboard"));

          await irPara(pagina, "/blacklist");
          await pagina.getByRole("button", { name: /^Tirar .* da blacklist$/ }).first().waitFor();
          await semViolacoes(pagina, onde("blacklist"));

          await irPara(pagina, "/equipes");
          await pagina.getByRole("textbox", { name: /^Nome da equipe / }).first().waitFor();
          await semViolacoes(pagina, onde("teams"));
        }, opcoes);

        const vazia = await servir(criarEmpresa({ papel: "admin", vazia: true }).api);
        await comNavegador(async (pagina) => {
          await pagina.goto(`${vazia.endereco}/#/`);
          await pagina.getByRole("region", { name: "Comece por aqui" }).waitFor();
          await semViolacoes(pagina, onde("home, an empty company"));
        }, opcoes);
      });

      it("users, with the create form and each dialog open", async () => {
        const servidor = await servir(criarEmpresa({ papel: "admin" }).api);
        await comNavegador(async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/usuarios`);
          const menu = pagina.getByRole("button", { name: /^Mais ações para / }).first();
          await menu.waitFor();
          await semViolacoes(pagina, onde("users"));

          await pagina.getByRole("button", { name: "Novo usuário" }).click();
          await pagina.getByRole("heading", { name: "Novo usuário", level: 2 }).waitFor();
          await semViolacoes(pagina, onde("users, create form"));
          await pagina.getByRole("button", { name: "Cancelar" }).click();

          for (const acao of ["Nova senha", "Excluir"]) {
            await menu.click();
            await semViolacoes(pagina, onde("users, action menu"));
            // Chosen with the keys, as someone without a mouse does.
            await pagina.waitForFunction(() => document.activeElement?.getAttribute("role") === "menuitem");
            for (let i = 0; (await pagina.evaluate(() => document.activeElement?.textContent)) !== acao; i++) {
              assert.ok(i < 6, `o menu não tem ${acao}`);
              await pagina.keyboard.press("ArrowDown");
            }
            await pagina.keyboard.press("Enter");
            const dialogo = pagina.getByRole("dialog");
            await dialogo.waitFor();
            await pagina.waitForFunction(() => !document.body.textContent.includes("Conferindo os números dela…"));
            await semViolacoes(pagina, onde(`users, dialog ${acao}`));
            await pagina.keyboard.press("Escape");
            await dialogo.waitFor({ state: "detached" });
          }
        }, opcoes);
      });

      it("tab bar, with a menu open and a rename in progress", async () => {
        const servidor = await servir(criarEmpresa({ papel: "admin" }).api);
        await comNavegador(async (pagina) => {
          // No host here: the page runs on its demonstration tabs.
          await pagina.goto(`${servidor.endereco}/#/conversa`);
          await pagina.getByRole("tab", { name: /^Suporte/ }).waitFor();
          await semViolacoes(pagina, onde("conversation area"));
          await pagina.getByRole("button", { name: "Opcoes de Suporte" }).click();
          await pagina.getByRole("menu", { name: "Opcoes de Suporte" }).waitFor();
          await semViolacoes(pagina, onde("tab bar, menu open"));
          await pagina.getByRole("menuitem", { name: "Apelidar" }).click();
          await pagina.getByRole("textbox", { name: "Novo apelido de Suporte" }).waitFor();
          await semViolacoes(pagina, onde("tab bar, rename"));
          await pagina.keyboard.press("Escape");
          await pagina.getByRole("button", { name: "Opcoes de Suporte" }).click();
          await pagina.getByRole("menuitem", { name: /^Remover e sair do WhatsApp/ }).click();
          await pagina.getByRole("dialog", { name: "Remover Suporte e sair do WhatsApp?" }).waitFor();
          await semViolacoes(pagina, onde("remove and sign out, asked"));
          await pagina.getByRole("button", { name: "Cancelar" }).click();
          // A quiet number (its bell with a stroke), the strip in its colour, the shortcuts dialog.
          await pagina.getByRole("button", { name: "Opcoes de Vendas 01" }).click();
          await pagina.getByRole("menuitem", { name: "Até eu reativar" }).click();
          await pagina.locator(".aba-sino-mudo").waitFor();
          await pagina.getByText("Enviando como Vendas 01").waitFor();
          await semViolacoes(pagina, onde("a quiet number, the strip"));
          await pagina.keyboard.press("F1");
          await pagina.getByRole("dialog", { name: "Atalhos do teclado" }).waitFor();
          await semViolacoes(pagina, onde("shortcuts dialog"));
          await pagina.keyboard.press("Escape");
        }, opcoes);
      });

      it("the home's failures, a bubble whose number has no tab, a sign-out the server refused", async () => {
        const empresa = criarEmpresa({ papel: "operador" });
        let inicioFalha = true;
        const servidor = await servir((pedido) => {
          if (inicioFalha && pedido.caminho === "/v1/inicio") return { status: 500, json: { codigo: "ERRO_INTERNO", correlacaoId: "corr-axe-1" } };
          if (pedido.caminho === "/v1/auth/logout") return { status: 500, json: { codigo: "ERRO_INTERNO" } };
          return empresa.api(pedido);
        });
        await comNavegador(async (pagina, contexto) => {
          await contexto.clock.install();
          await pagina.goto(`${servidor.endereco}/#/`);
          const caixa = pagina.locator(".caixa-erro");
          await caixa.waitFor({ timeout: 15_000 });
          await semViolacoes(pagina, onde("home, its first load failed"));

          inicioFalha = false;
          await caixa.getByRole("button", { name: "Tentar de novo" }).click();
          const campo = pagina.getByRole("region", { name: "Esperando resposta" });
          await campo.getByRole("link").first().waitFor();
          inicioFalha = true;
          // The next 30-second refresh fails: the last list stays, marked as not current.
          await pagina.clock.fastForward(31_000);
          await campo.locator(".campo-espera-parado").waitFor();
          await caixa.waitFor();
          await semViolacoes(pagina, onde("home, a list that is not current"));

          // No host here, so no number has a tab: the bubble says so and offers to open it.
          await campo.getByRole("link").first().click();
          await campo.getByRole("alert").waitFor();
          await semViolacoes(pagina, onde("bubble, its number has no tab"));

          await pagina.getByRole("button", { name: "Sair da conta" }).click();
          await pagina.getByRole("dialog").getByRole("button", { name: "Sair da conta" }).click();
          await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
          await semViolacoes(pagina, onde("signed out, the refused logout waiting to go again"));
        }, opcoes);
      });

      it("no server at start, a blacklist removal that failed, the users' search", async () => {
        const empresa = criarEmpresa({ papel: "admin" });
        let fora = true;
        const servidor = await servir((pedido) => {
          if (fora && pedido.caminho === "/v1/auth/refresh") return { status: 503, texto: "manutencao" };
          if (pedido.metodo === "DELETE" && pedido.caminho.startsWith("/v1/optout/")) return { status: 429, json: { codigo: "LIMITE_TAXA" } };
          return empresa.api(pedido);
        });
        await comNavegador(async (pagina) => {
          await pagina.goto(servidor.endereco);
          await pagina.getByRole("heading", { name: "Não conseguimos falar com o servidor" }).waitFor();
          await semViolacoes(pagina, onde("no server"));
          fora = false;
          await pagina.getByRole("button", { name: "Tentar de novo" }).click();
          await pagina.getByRole("navigation", { name: "Menu principal" }).waitFor();
          await irPara(pagina, "/blacklist");
          await pagina.getByRole("button", { name: /^Tirar / }).first().click();
          const dialogo = pagina.getByRole("dialog", { name: "Tirar este número da blacklist?" });
          await dialogo.getByRole("button", { name: "Remover" }).click();
          await dialogo.getByRole("alert").waitFor();
          await semViolacoes(pagina, onde("blacklist removal failed"));
          await dialogo.getByRole("button", { name: "Cancelar" }).click();
          await irPara(pagina, "/usuarios");
          await pagina.getByRole("searchbox", { name: "Buscar por nome ou e-mail" }).fill("rita");
          await semViolacoes(pagina, onde("users, searched"));
        }, opcoes);
      });
    });
  }
}

/** Whether the focused element has this role (or tag) and a name that begins so. */
const focado = (pagina, papel, nome) =>
  pagina.evaluate(
    ([p, n]) => {
      const e = document.activeElement;
      const rotulo = (e?.getAttribute("aria-label") ?? e?.textContent ?? "").trim();
      return (e?.getAttribute("role") ?? e?.tagName.toLowerCase()) === p && rotulo.startsWith(n);
    },
    [papel, nome],
  );

/** Presses Tab until the focus is on that control, as a keyboard user would look for it. */
async function tabAte(pagina, papel, nome, { voltar = false, limite = 80 } = {}) {
  const caminho = [];
  for (let i = 0; i < limite; i++) {
    await pagina.keyboard.press(voltar ? "Shift+Tab" : "Tab");
    if (await focado(pagina, papel, nome)) return;
    caminho.push(await pagina.evaluate(() => (document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent ?? "").slice(0, 30)));
  }
  throw new Error(`Tab não chegou a ${papel} ${nome}; passou por: ${[...new Set(caminho)].join(" / ")}`);
}

describe("the keyboard alone", () => {
  it("signs in, opens every screen, adds, renames and moves a tab, opens and closes its menu, and cancels the logout", async () => {
    const servidor = await servir(empresaComLogin({ papel: "admin" }));
    await comNavegador(async (pagina, contexto) => {
      // Every pointer event that reaches the page is counted; the scenario must cause none.
      await contexto.addInitScript(() => {
        window.__ponteiro = [];
        for (const tipo of ["pointerdown", "pointerup", "pointermove", "mousedown", "mouseup", "mousemove", "dblclick", "contextmenu"]) {
          window.addEventListener(tipo, (e) => e.isTrusted && window.__ponteiro.push(tipo), true);
        }
      });
      await pagina.goto(servidor.endereco);
      await pagina.getByRole("heading", { name: "Entrar" }).waitFor();

      // The e-mail field takes the focus when the screen opens; from anywhere else, Tab finds it.
      for (let i = 0; (await pagina.evaluate(() => document.activeElement?.type)) !== "email"; i++) {
        assert.ok(i < 20, "Tab não chegou ao e-mail");
        await pagina.keyboard.press("Tab");
      }
      await pagina.keyboard.type("ana@lojaazul.com.br");
      await pagina.keyboard.press("Tab");
      await pagina.keyboard.type("uma senha comprida");
      await pagina.keyboard.press("Enter");
      await pagina.getByRole("navigation", { name: "Menu principal" }).waitFor();

      for (const [link, titulo] of [
        ["Blacklist", "Blacklist"],
        ["Equipes", "Equipes"],
        ["Usuarios", "Usuários"],
        ["Inicio", /^Olá/],
      ]) {
        await tabAte(pagina, "a", link);
        await pagina.keyboard.press("Enter");
        await pagina.getByRole("heading", { level: 1, name: titulo }).waitFor();
      }
      await tabAte(pagina, "button", "Conversa");
      await pagina.keyboard.press("Enter");
      await pagina.getByRole("region", { name: "Conversa" }).waitFor();

      // Add a tab: the demonstration source appends "Numero novo 5" and makes it the active one.
      await tabAte(pagina, "button", "Adicionar ou conectar numero");
      await pagina.keyboard.press("Enter");
      const nova = pagina.getByRole("tab", { name: /^Numero novo 5/ });
      await nova.waitFor();
      assert.equal(await nova.getAttribute("aria-selected"), "true");

      // Back to the list: its one tab stop is the selected tab.
      await tabAte(pagina, "tab", "Numero novo 5", { voltar: true });
      const apelidos = () => pagina.getByRole("tab").evaluateAll((abas) => abas.map((a) => a.getAttribute("aria-label").split(" — ")[0]));

      // Rename it through its menu, and find the focus back on the tab.
      await pagina.keyboard.press("Tab");
      assert.equal(await focado(pagina, "button", "Opcoes de Numero novo 5"), true);
      await pagina.keyboard.press("Enter");
      await pagina.getByRole("menu", { name: "Opcoes de Numero novo 5" }).waitFor();
      assert.equal(await focado(pagina, "menuitem", "Apelidar"), true);
      await pagina.keyboard.press("Enter");
      await pagina.keyboard.press("Control+A");
      await pagina.keyboard.type("Loja Sul");
      await pagina.keyboard.press("Enter");
      await pagina.getByRole("tab", { name: /^Loja Sul/ }).waitFor();
      assert.equal(await focado(pagina, "tab", "Loja Sul"), true);

      // Move it one place to the left; the move is announced.
      await pagina.keyboard.press("Control+Shift+ArrowLeft");
      await pagina.waitForFunction(() => document.querySelector(".abas-anuncio")?.textContent.includes("Loja Sul na posição 4 de 5"));
      assert.deepEqual((await apelidos()).slice(3), ["Loja Sul", "+55 11 90000-0004"]);
      assert.equal(await focado(pagina, "tab", "Loja Sul"), true);

      // Open its menu and close it with Escape: the focus returns to the menu button.
      await pagina.keyboard.press("Tab");
      await pagina.keyboard.press("Enter");
      await pagina.getByRole("menu", { name: "Opcoes de Loja Sul" }).waitFor();
      await pagina.keyboard.press("ArrowDown");
      assert.equal(await focado(pagina, "menuitem", "Recarregar a página"), true);
      // The colour and quiet choices stand between; the menu's end is one key away.
      await pagina.keyboard.press("End");
      await pagina.keyboard.press("ArrowUp");
      assert.equal(await focado(pagina, "menuitem", "Fechar aba"), true);
      await pagina.keyboard.press("Escape");
      await pagina.getByRole("menu").waitFor({ state: "detached" });
      assert.equal(await focado(pagina, "button", "Opcoes de Loja Sul"), true);

      // The logout question, answered with Escape: the focus goes back to its button.
      await tabAte(pagina, "button", "Sair da conta");
      await pagina.keyboard.press("Enter");
      const dialogo = pagina.getByRole("dialog", { name: "Sair da conta?" });
      await dialogo.waitFor();
      assert.equal(await focado(pagina, "button", "Cancelar"), true);
      // Tab stays inside the dialog.
      for (let i = 0; i < 3; i++) {
        await pagina.keyboard.press("Tab");
        assert.equal(await pagina.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null), true);
      }
      await pagina.keyboard.press("Escape");
      await dialogo.waitFor({ state: "detached" });
      assert.equal(await focado(pagina, "button", "Sair da conta"), true);
      await pagina.getByRole("navigation", { name: "Menu principal" }).waitFor();

      assert.deepEqual(await pagina.evaluate(() => window.__ponteiro), []);
    });
  });
});
