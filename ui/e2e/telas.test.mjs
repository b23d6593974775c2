import assert from "node:assert/strict";
import { after, describe, it } from "node:test";
import { criarEmpresa } from "./empresa.mjs";
import { comNavegador, fotografar } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

const TEMAS = [
  { tema: "claro", esquema: "light" },
  { tema: "escuro", esquema: "dark" },
];

const abertos = [];
async function servir(opcoes) {
  const empresa = criarEmpresa(opcoes);
  const servidor = await iniciarServidor(empresa.api);
  abertos.push(servidor);
  return { ...empresa, servidor };
}
after(async () => {
  await Promise.all(abertos.map((s) => s.fechar()));
});

async function pronta(pagina) {
  await pagina.evaluate(() => document.fonts.ready);
}

const escritas = (servidor) =>
  servidor.pedidos.filter((p) => p.metodo !== "GET" && !p.caminho.startsWith("/v1/auth/")).map((p) => `${p.metodo} ${p.caminho}`);

describe("home of a seller", () => {
  for (const { tema, esquema } of TEMAS) {
    it(`shows the waiting field, the score and the numbers (${tema})`, async () => {
      const { servidor } = await servir({ papel: "operador" });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/`);
          const campo = pagina.getByRole("region", { name: "Esperando resposta" });
          await campo.waitFor();
          const bolhas = campo.getByRole("link");
          assert.equal(await bolhas.count(), 12);
          // The named contacts with an odd id (four of them) have photos; the rest keep their initials.
          await pagina.waitForFunction(() => document.querySelectorAll(".foto-contato img").length === 4);
          assert.equal(await campo.locator(".bolha.longa").count(), 3);
          // Growth comes in steps of the field's 30-second clock: no animation runs in between.
          const animacoes = await pagina.evaluate(
            () => document.getAnimations().filter((a) => a.effect?.target?.closest?.(".campo-espera")).length,
          );
          assert.equal(animacoes, 0);
          await pagina.getByRole("region", { name: "Minha nota" }).waitFor();
          await pagina.getByRole("region", { name: "Meus números" }).waitFor();
          await pronta(pagina);
          await fotografar(pagina, `inicio-${tema}`);

          if (tema === "claro") {
            // These numbers have no tab here: the bubble says so instead of showing whatever
            // number is active, and opens the number when asked.
            await bolhas.first().click();
            const aviso = campo.getByRole("alert");
            await aviso.waitFor();
            assert.match(await aviso.innerText(), /não está aberto neste computador/);
            assert.equal(await pagina.evaluate(() => location.hash), "#/");
            await fotografar(pagina, "inicio-numero-sem-aba");
            await aviso.getByRole("button", { name: /^Abrir .* aqui$/ }).click();
            await pagina.waitForFunction(() => location.hash === "#/conversa");
            assert.equal(await pagina.getByRole("heading", { name: "Esta página não existe" }).count(), 0);
          }
        },
        { esquema, altura: 1000 },
      );
    });
  }

  for (const movimento of ["no-preference", "reduce"]) {
    it(`steps the bubbles at once, with no easing between sizes (motion: ${movimento})`, async () => {
      const { servidor } = await servir({ papel: "operador" });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/`);
          await pagina.getByRole("region", { name: "Esperando resposta" }).waitFor();
          // Each 30-second step changes the size at once: easing frames would repaint the page.
          const passagens = await pagina.evaluate(() =>
            [...document.querySelectorAll(".bolha-corpo")].map((b) => getComputedStyle(b).transitionDuration),
          );
          assert.deepEqual(new Set(passagens), new Set(["0s"]));
          assert.equal(passagens.length, 12);
        },
        { movimento },
      );
    });
  }
});

describe("company dashboard", () => {
  for (const { tema, esquema } of TEMAS) {
    it(`shows the figures, the chart and the tables (${tema})`, async () => {
      const { servidor } = await servir({ papel: "admin" });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/`);
          await pagina.getByRole("heading", { level: 1, name: "Olá, Loja Azul" }).waitFor();
          const grafico = pagina.getByRole("slider", { name: /^Enviadas e respostas por dia\. O dia com mais enviadas foi \d\d\/\d\d, com [\d.]+\.$/ });
          await grafico.waitFor();
          assert.match(await pagina.getByText(/está desconectado/).textContent(), /O número Loja Sul está desconectado/);
          // The two tables, and the chart's own figures for screen readers.
          assert.equal(await pagina.getByRole("table").count(), 3);
          await pagina.getByRole("table", { name: "Enviadas e respostas por dia" }).waitFor({ state: "attached" });
          const caixa = await grafico.boundingBox();
          await pagina.mouse.move(caixa.x + caixa.width * 0.75, caixa.y + caixa.height / 2);
          await pronta(pagina);
          await fotografar(pagina, `painel-${tema}`);

          if (tema === "claro") {
            await pagina.getByRole("combobox", { name: "Número do gráfico" }).selectOption({ label: "Loja Norte" });
            await pagina.waitForFunction(() => document.querySelectorAll(".grafico-caixa").length === 1);
            await pagina.mouse.move(0, 0);
            await grafico.focus();
            await pagina.keyboard.press("End");
            assert.match(await grafico.getAttribute("aria-valuetext"), /^\d\d\/\d\d: [\d.]+ enviadas?, [\d.]+ respostas?$/);
            const serie = servidor.pedidos.filter((p) => p.caminho === "/v1/metricas").map((p) => p.consulta.get("contaId"));
            assert.deepEqual(serie, [null, "n-norte"]);
          }
        },
        { esquema, altura: 1500 },
      );
    });

    it(`guides an empty company through its first steps (${tema})`, async () => {
      const { servidor } = await servir({ papel: "admin", vazia: true });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/`);
          await pagina.getByRole("region", { name: "Comece por aqui" }).waitFor();
          assert.equal(await pagina.getByRole("heading", { name: "Mensagens enviadas" }).count(), 0);
          await pronta(pagina);
          await fotografar(pagina, `painel-vazio-${tema}`);
        },
        { esquema },
      );
    });
  }
});

describe("blacklist", () => {
  for (const { tema, esquema } of TEMAS) {
    it(`lists, checks, adds and removes numbers (${tema})`, async () => {
      const { servidor, estado } = await servir({ papel: "admin" });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/blacklist`);
          const lista = pagina.getByRole("region", { name: "Na blacklist" });
          await lista.getByRole("table").waitFor();
          assert.equal(await lista.getByRole("row").count(), 201);
          // The load brings 200 of the company's 240: the header says the list is cut.
          assert.match(await lista.textContent(), /os 200 mais recentes — a lista tem mais/);
          if (tema === "claro") {
            const consulta = pagina.getByRole("region", { name: "Consultar um número" });
            const primeiro = estado.optout[0].numeroE164;
            await consulta.getByRole("textbox", { name: "Número" }).fill(primeiro.slice(3));
            await consulta.getByRole("button", { name: "Consultar" }).click();
            await consulta.getByText("está na blacklist e não recebe envios").waitFor();

            const adicionar = pagina.getByRole("region", { name: "Adicionar à blacklist" });
            await adicionar.getByRole("textbox", { name: "Números" }).fill("(11) 97777-1234; 21 96666-4321\n\nabc");
            await adicionar.getByRole("button", { name: "Adicionar" }).click();
            await pagina.getByText("2 registrado(s), 0 já estava(m) na lista, 1 inválido(s).").waitFor();
            await lista.getByRole("button", { name: "Copiar 21966664321" }).waitFor();

            await lista.getByRole("button", { name: "Tirar +5521966664321 da blacklist" }).click();
            const dialogo = pagina.getByRole("dialog", { name: "Tirar este número da blacklist?" });
            await dialogo.getByRole("textbox", { name: "Justificativa (opcional)" }).fill("pediu por telefone");
            await pronta(pagina);
            await fotografar(pagina, "blacklist-remocao-claro");
            await dialogo.getByRole("button", { name: "Remover" }).click();
            await pagina.getByText("Número retirado da blacklist. A remoção ficou na auditoria.").waitFor();
            assert.deepEqual(escritas(servidor), ["POST /v1/optout/verificar", "POST /v1/optout", "DELETE /v1/optout/o-novo-2"]);
            assert.equal(await lista.getByRole("button", { name: "Copiar 21966664321" }).count(), 0);
          }
          await pronta(pagina);
          await fotografar(pagina, `blacklist-${tema}`);
        },
        { esquema },
      );
    });
  }
});

describe("teams", () => {
  for (const { tema, esquema } of TEMAS) {
    it(`lists the teams and creates one (${tema})`, async () => {
      const { servidor } = await servir({ papel: "admin" });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/equipes`);
          await pagina.getByRole("heading", { level: 1, name: "Equipes" }).waitFor();
          await pagina.getByRole("table").waitFor();
          if (tema === "claro") {
            await pagina.getByRole("button", { name: "Nova equipe" }).click();
            await pagina.getByRole("textbox", { name: "Nome da equipe", exact: true }).fill("Centro-Oeste");
            await pagina.getByRole("button", { name: "Criar" }).click();
            await pagina.getByText("Equipe criada. Agora ponha gente nela, na lista acima.").waitFor();
            await pagina.getByRole("textbox", { name: "Nome da equipe Centro-Oeste" }).waitFor();
          }
          await pronta(pagina);
          await fotografar(pagina, `equipes-${tema}`);
        },
        { esquema },
      );
    });
  }
});

/**
 * Where each row's action buttons lie against the table's scroll box and the window, with the
 * table scrolled as it opens: none may wait behind a horizontal scroll.
 */
function acoesForaDeVista(tabela) {
  return tabela.evaluate((t) => {
    const caixa = t.closest(".rolagem-tabela").getBoundingClientRect();
    const fora = [];
    for (const botao of t.querySelectorAll("tbody td:last-child button")) {
      const r = botao.getBoundingClientRect();
      if (r.left < caixa.left - 1 || r.right > caixa.right + 1 || r.right > window.innerWidth)
        fora.push(`${botao.getAttribute("aria-label") ?? botao.textContent} em ${Math.round(r.left)}–${Math.round(r.right)}`);
    }
    return fora;
  });
}

describe("users and teams beside the side menu in a 900×700 window", () => {
  for (const { tema, esquema } of TEMAS) {
    it(`keeps every row's actions in view, and the teams' table fits (${tema})`, async () => {
      const { servidor } = await servir({ papel: "admin" });
      await comNavegador(
        async (pagina) => {
          // Opened first, before any other screen brought its style sheet along.
          for (const [rota, cabe] of [
            ["/usuarios", false],
            ["/equipes", true],
          ]) {
            await pagina.goto(`${servidor.endereco}/#${rota}`);
            const tabela = pagina.getByRole("table");
            await tabela.locator("tbody td:last-child button").first().waitFor();
            await pronta(pagina);
            assert.deepEqual(await acoesForaDeVista(tabela), [], rota);
            const larguras = await pagina.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
            assert.ok(larguras[0] <= larguras[1], `${rota}: the window scrolls sideways (${larguras})`);
            if (cabe) {
              const [conteudo, caixa] = await tabela.evaluate((t) => [t.scrollWidth, t.closest(".rolagem-tabela").clientWidth]);
              assert.ok(conteudo <= caixa, `${rota}: the table (${conteudo} px) is wider than its box (${caixa} px)`);
            }
            await fotografar(pagina, `estreita${rota.replace("/", "-")}-${tema}`);
          }
        },
        { esquema, largura: 900, altura: 700 },
      );
    });
  }
});

describe("users", () => {
  for (const { tema, esquema } of TEMAS) {
    it(`lists the people with their cells and actions (${tema})`, async () => {
      const { servidor } = await servir({ papel: "admin" });
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/usuarios`);
          const tabela = pagina.getByRole("table");
          await tabela.waitFor();
          assert.equal(await tabela.getByRole("row").count(), 13);
          await pagina.getByRole("combobox", { name: "Cargo" }).selectOption({ label: "Cargo: operador" });
          await pagina.getByText("6 de 12").waitFor();
          await pagina.getByRole("combobox", { name: "Cargo" }).selectOption({ label: "Cargo: todos" });
          await pronta(pagina);
          await fotografar(pagina, `usuarios-${tema}`);

          const ultima = pagina.getByRole("button", { name: "Mais ações para +55 11 90000-0012" });
          await ultima.scrollIntoViewIfNeeded();
          await ultima.click();
          const menu = pagina.getByRole("menu");
          const [botao, lista] = [await ultima.boundingBox(), await menu.boundingBox()];
          assert.ok(lista.y + lista.height <= botao.y, "near the bottom the list opens upwards");
          assert.ok(Math.abs(lista.x + lista.width - (botao.x + botao.width)) < 1, "right edges line up");
          await fotografar(pagina, `usuarios-menu-${tema}`);
          await pagina.keyboard.press("Escape");

          if (tema === "claro") {
            await pagina.getByRole("button", { name: "Mais ações para Carla Nunes" }).click();
            await pagina.getByRole("menuitem", { name: "Excluir" }).click();
            const dialogo = pagina.getByRole("dialog", { name: "Excluir Carla Nunes?" });
            await dialogo.getByRole("combobox", { name: "Os números vão para" }).selectOption({ label: "Bruno Dias" });
            await fotografar(pagina, "usuarios-exclusao-claro");
            await dialogo.getByRole("button", { name: "Excluir" }).click();
            await pagina
              .getByText("Carla Nunes saiu do sistema. 1 número(s) passaram para Bruno Dias, conectados como estavam.")
              .waitFor();
            // The notice comes first; the list reloads right after it.
            await tabela.getByText("Carla Nunes").waitFor({ state: "detached" });
            const exclusao = servidor.pedidos.find((p) => p.metodo === "DELETE");
            assert.deepEqual([exclusao.caminho, JSON.parse(exclusao.corpo)], ["/v1/usuarios/u-carla", { numerosPara: "u-bruno" }]);
          }
        },
        { esquema },
      );
    });
  }

  it("draws a long list a screenful at a time", async () => {
    const { servidor } = await servir({ papel: "admin", maisPessoas: 400 });
    await comNavegador(async (pagina) => {
      await pagina.goto(`${servidor.endereco}/#/usuarios`);
      const tabela = pagina.getByRole("table");
      await tabela.waitFor();
      assert.equal(await tabela.getAttribute("aria-rowcount"), "413");
      const desenhadas = () => tabela.locator("tbody tr[aria-rowindex]").count();
      assert.ok((await desenhadas()) < 40, "only the rows near the view are drawn");
      await pagina.locator("main").evaluate((e) => e.scrollTo(0, e.scrollHeight));
      await pagina.getByText("Vendedora 400", { exact: true }).waitFor();
      assert.equal(await tabela.locator("tbody tr[aria-rowindex]").last().getAttribute("aria-rowindex"), "413");
      await pagina.getByRole("combobox", { name: "Cargo" }).selectOption({ label: "Cargo: supervisor" });
      await pagina.getByText("42 de 412").waitFor();
      assert.ok((await desenhadas()) <= 42);
      await fotografar(pagina, "usuarios-longa-claro");
    });
  });

  it("views the panel as a seller and comes back through the strip", async () => {
    const { servidor } = await servir({ papel: "admin" });
    await comNavegador(async (pagina) => {
      await pagina.goto(`${servidor.endereco}/#/usuarios`);
      await pagina.getByRole("table").waitFor();
      const linha = pagina.getByRole("row").filter({ hasText: "Fábio Lins" });
      await linha.getByRole("button", { name: "Ver como" }).click();
      const faixa = pagina.getByRole("region", { name: "Ver como" });
      await faixa.waitFor();
      await pagina.getByRole("region", { name: "Esperando resposta" }).waitFor();
      assert.equal(await pagina.getByRole("link", { name: "Usuarios" }).count(), 0);
      await pronta(pagina);
      await fotografar(pagina, "ver-como-claro");
      await faixa.getByRole("button", { name: "Voltar para a minha conta" }).click();
      await pagina.getByRole("table").waitFor();
      assert.equal(await pagina.evaluate(() => location.hash), "#/usuarios");
      assert.equal(await faixa.count(), 0);
      const visao = servidor.pedidos.filter((p) => p.caminho.includes("ver-como"));
      assert.deepEqual(
        visao.map((p) => [p.metodo, p.caminho, p.cabecalhos.authorization]),
        [
          ["POST", "/v1/usuarios/u-fabio/ver-como", "Bearer tk-proprio"],
          ["DELETE", "/v1/ver-como", "Bearer tk-ver-u-fabio"],
        ],
      );
    });
  });
});
