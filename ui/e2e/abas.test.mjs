import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { comSessao } from "./backend.mjs";
import { CANAIS, chamadas, instalarHostFalso } from "./hostFalso.mjs";
import { comNavegador, fotografar } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

const ABAS = [
  { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true },
  { contaId: "b", apelido: "Loja Norte", estado: "pedindo_qr", ativa: false },
  { contaId: "c", apelido: "Suporte", estado: "conectando", ativa: false },
];

const apelidos = (pagina) =>
  pagina.getByRole("tab").evaluateAll((abas) => abas.map((a) => a.getAttribute("aria-label").split(" — ")[0]));
const selecionada = (pagina) => pagina.locator('[role="tab"][aria-selected="true"]').getAttribute("aria-label");

async function esperarIgual(fn, esperado, mensagem) {
  const limite = Date.now() + 5000;
  let atual;
  while (Date.now() < limite) {
    atual = await fn();
    if (JSON.stringify(atual) === JSON.stringify(esperado)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(atual, esperado, mensagem);
}

for (const canal of CANAIS)
describe(`tab bar and conversation area with a host (${canal})`, () => {
  // The channel changes no pixel: one row takes the pictures.
  const foto = (pagina, nome) => (canal === CANAIS[0] ? fotografar(pagina, nome) : undefined);
  let servidor;
  before(async () => {
    servidor = await iniciarServidor(comSessao());
  });
  after(async () => {
    await servidor.fechar();
  });

  it("drives the host's commands and redraws only from announced lists", async () => {
    await comNavegador(async (pagina, contexto) => {
      await instalarHostFalso(contexto, { canal, abas: ABAS });
      await pagina.goto(`${servidor.endereco}/#/conversa`);
      await pagina.getByRole("tablist", { name: "Numeros abertos" }).waitFor();
      await esperarIgual(() => apelidos(pagina), ["Loja Centro", "Loja Norte", "Suporte"]);
      assert.equal(await selecionada(pagina), "Loja Centro — No ar");
      await pagina.evaluate(() => document.fonts.ready);
      await foto(pagina, "conversa-claro");

      await pagina.getByRole("button", { name: "Adicionar ou conectar numero" }).click();
      assert.deepEqual(await chamadas(pagina, "aba_adicionar"), [{}]);
      assert.equal(await pagina.getByRole("tab").count(), 3);
      await pagina.evaluate((abas) => window.__anunciar(abas), [
        ...ABAS.map((a) => ({ ...a, ativa: false })),
        { contaId: "d", apelido: "d", estado: "conectando", ativa: true },
      ]);
      // A tab the host opened without a nickname carries its id; the bar calls it by position.
      await esperarIgual(() => selecionada(pagina), "Número 4 — Conectando");

      await pagina.getByRole("tab", { name: /^Loja Norte/ }).click();
      assert.deepEqual(await chamadas(pagina, "aba_ativar"), [{ contaId: "b" }]);
      assert.equal(await selecionada(pagina), "Número 4 — Conectando");

      await pagina.getByRole("tab", { name: /^Loja Centro/ }).dragTo(pagina.getByRole("tab", { name: /^Suporte/ }));
      await esperarIgual(() => chamadas(pagina, "aba_reordenar"), [{ ordem: ["b", "c", "a", "d"] }]);
      assert.deepEqual(await apelidos(pagina), ["Loja Centro", "Loja Norte", "Suporte", "Número 4"]);

      await pagina.getByRole("button", { name: "Opcoes de Número 4" }).click();
      await pagina.getByRole("menuitem", { name: "Apelidar" }).click();
      await pagina.getByRole("textbox", { name: "Novo apelido de Número 4" }).fill("  Loja Sul ");
      await pagina.keyboard.press("Enter");
      assert.deepEqual(await chamadas(pagina, "aba_apelidar"), [{ contaId: "d", apelido: "Loja Sul" }]);
      assert.deepEqual(await apelidos(pagina), ["Loja Centro", "Loja Norte", "Suporte", "Número 4"]);

      await pagina.getByRole("button", { name: "Opcoes de Loja Norte" }).click();
      await pagina.getByRole("menuitem", { name: /^Remover e sair do WhatsApp/ }).click();
      // It deletes the number's login: the page asks first.
      const pergunta = pagina.getByRole("dialog", { name: "Remover Loja Norte e sair do WhatsApp?" });
      await pergunta.getByRole("button", { name: "Remover e sair" }).click();
      assert.deepEqual(await chamadas(pagina, "aba_remover"), [{ contaId: "b", deslogar: true }]);
      assert.equal(await pagina.getByRole("tab").count(), 4);

      await pagina.evaluate(() =>
        window.__anunciar([
          { contaId: "c", apelido: "Suporte", estado: "no_ar", ativa: true },
          { contaId: "a", apelido: "Loja Centro", estado: "caiu", ativa: false },
        ]),
      );
      await esperarIgual(() => apelidos(pagina), ["Suporte", "Loja Centro"]);
      const area = pagina.getByRole("region", { name: "Conversa" });
      assert.match(await area.textContent(), /Numero no ar\. As conversas aparecem aqui\./);
    });
  });

  it("reports the conversation area and follows a window resize", async () => {
    await comNavegador(async (pagina, contexto) => {
      await instalarHostFalso(contexto, { canal, abas: ABAS });
      await pagina.goto(`${servidor.endereco}/#/conversa`);
      await pagina.getByRole("region", { name: "Conversa" }).waitFor();
      const ultima = async () => (await chamadas(pagina, "casca_definir_area_conversa")).at(-1);
      const naTela = () =>
        pagina.locator(".area-conversa").evaluate((e) => {
          const r = e.getBoundingClientRect();
          return { x: r.left, y: r.top, largura: r.width, altura: r.height };
        });
      // Below the tab bar and the 24-pixel strip naming the number ("Enviando como …").
      await esperarIgual(ultima, { x: 248, y: 73, largura: 1032, altura: 727 });

      await pagina.setViewportSize({ width: 1000, height: 700 });
      await esperarIgual(ultima, { x: 248, y: 73, largura: 752, altura: 627 });
      // At 760 px or less the menu keeps only its icons, and the tabs may wrap onto a second row.
      await pagina.setViewportSize({ width: 740, height: 600 });
      await esperarIgual(async () => (await ultima()).x, 60);
      await esperarIgual(ultima, await naTela());
      await foto(pagina, "conversa-estreita");

      await pagina.getByRole("link", { name: "Blacklist" }).click();
      await esperarIgual(ultima, { x: 0, y: 0, largura: 0, altura: 0 });
    });
  });

  it("shows the conversation area in the dark theme", async () => {
    await comNavegador(
      async (pagina, contexto) => {
        await instalarHostFalso(contexto, { canal, abas: ABAS });
        await pagina.goto(`${servidor.endereco}/#/conversa`);
        await pagina.getByRole("tab", { name: /^Loja Centro/ }).waitFor();
        await pagina.getByRole("button", { name: "Opcoes de Loja Norte" }).click();
        await pagina.evaluate(() => document.fonts.ready);
        await foto(pagina, "conversa-escuro-menu");
      },
      { esquema: "dark" },
    );
  });
});
