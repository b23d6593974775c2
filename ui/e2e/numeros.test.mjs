import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { comSessao } from "./backend.mjs";
import { CANAIS, instalarHostFalso } from "./hostFalso.mjs";
import { comNavegador, fotografar } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

const UUID = "8e090562-e1b7-4003-a64f-0123456789ab";
const ABAS = [
  { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true, naoLidas: 3, numero: "+5511987654321" },
  { contaId: UUID, apelido: UUID, estado: "no_ar", ativa: false, naoLidas: 120, numero: "+5511912345678" },
  { contaId: "c", apelido: "c", estado: "pedindo_qr", ativa: false, naoLidas: 0 },
  { contaId: "d", apelido: "Suporte", estado: "caiu", ativa: false, motivoSaida: "BANIDO" },
];
const SEM_CONEXAO = "Sem conexão com o servidor do MIRU. Tentando de novo…";
const REJEITADO = "Sua sessão do aplicativo terminou. Feche o MIRU e abra de novo para entrar.";

const nomes = (pagina) => pagina.getByRole("tab").evaluateAll((abas) => abas.map((a) => a.getAttribute("aria-label")));
const faixa = (pagina) => pagina.getByRole("status").filter({ has: pagina.locator(".faixa-canal") });

for (const canal of CANAIS)
describe(`numbers at a glance (${canal})`, () => {
  // The channel changes no pixel: one row takes the pictures.
  const foto = (pagina, nome) => (canal === CANAIS[0] ? fotografar(pagina, nome) : undefined);
  let servidor;
  before(async () => {
    servidor = await iniciarServidor(comSessao());
  });
  after(async () => {
    await servidor.fechar();
  });

  for (const esquema of ["light", "dark"]) {
    it(`tab badges, names and the reason of a drop (${esquema})`, async () => {
      await comNavegador(
        async (pagina, contexto) => {
          await instalarHostFalso(contexto, { canal, abas: ABAS, respostas: { canal_estado: { conectado: true, desde: new Date().toISOString() } } });
          await pagina.goto(`${servidor.endereco}/#/conversa`);
          await pagina.getByRole("tab", { name: /^Loja Centro/ }).waitFor();
          assert.deepEqual(await nomes(pagina), [
            "Loja Centro — No ar, 3 mensagens não lidas",
            "+55 11 91234-5678 — No ar, 120 mensagens não lidas",
            "Número 3 — Aguardando leitura do QR",
            "Suporte — Fora do ar: O WhatsApp bloqueou este número",
          ]);
          assert.deepEqual(await pagina.locator(".aba-contador").allTextContents(), ["3", "99+"]);
          assert.equal(await pagina.getByText(UUID).count(), 0, "the raw account id is never shown");
          // The badge stays inside its tab and readable on it.
          const [aba, contador] = await Promise.all([
            pagina.getByRole("tab", { name: /^Loja Centro/ }).boundingBox(),
            pagina.locator(".aba-contador").first().boundingBox(),
          ]);
          assert.ok(contador.x >= aba.x && contador.x + contador.width <= aba.x + aba.width + 1, "badge inside the tab");
          assert.equal(await faixa(pagina).count(), 0, "no bar while the channel is up");
          await pagina.evaluate(() => document.fonts.ready);
          await foto(pagina, `numeros-abas-${esquema === "dark" ? "escuro" : "claro"}`);
        },
        { esquema },
      );
    });
  }

  it("the channel bar waits 15 s, goes when the channel connects, and says when the session ended", async () => {
    await comNavegador(async (pagina, contexto) => {
      await contexto.clock.install();
      await instalarHostFalso(contexto, { canal, abas: ABAS, respostas: { canal_estado: { conectado: true, desde: new Date().toISOString() } } });
      await pagina.goto(`${servidor.endereco}/#/conversa`);
      await pagina.getByRole("tab", { name: /^Loja Centro/ }).waitFor();
      // From here the page's time moves only when the test moves it.
      const inicio = (await pagina.evaluate(() => Date.now())) + 1000;
      await pagina.clock.pauseAt(inicio);
      await pagina.evaluate((desde) => window.__emitir("canal://estado", { conectado: false, desde }), new Date(inicio).toISOString());
      await pagina.clock.runFor(14_000);
      assert.equal(await faixa(pagina).count(), 0);
      await pagina.clock.runFor(1_500);
      await faixa(pagina).getByText(SEM_CONEXAO).waitFor();
      // The bar pushes the page down: the conversation area reported to the host follows it.
      const area = await pagina.locator(".area-conversa").boundingBox();
      const barra = await pagina.locator(".faixa-canal").boundingBox();
      assert.ok(area.y >= barra.y + barra.height, "the area starts below the bar");
      await pagina.evaluate(() => document.fonts.ready);
      await foto(pagina, "numeros-faixa-claro");

      await pagina.evaluate((desde) => window.__emitir("canal://estado", { conectado: true, desde }), new Date(inicio).toISOString());
      await pagina.locator(".faixa-canal").waitFor({ state: "detached" });

      await pagina.evaluate((desde) => window.__emitir("canal://estado", { conectado: false, desde, rejeitado: true }), new Date(inicio).toISOString());
      await faixa(pagina).getByText(REJEITADO).waitFor();
    });
  });

  it("a late page shows an old drop at once, in the dark theme", async () => {
    await comNavegador(
      async (pagina, contexto) => {
        const desde = new Date(Date.now() - 60_000).toISOString();
        await instalarHostFalso(contexto, { canal, abas: ABAS, respostas: { canal_estado: { conectado: false, desde } } });
        await pagina.goto(`${servidor.endereco}/#/conversa`);
        await faixa(pagina).getByText(SEM_CONEXAO).waitFor();
        await pagina.evaluate(() => document.fonts.ready);
        await foto(pagina, "numeros-faixa-escuro");
        await pagina.evaluate((d) => window.__emitir("canal://estado", { conectado: false, desde: d, rejeitado: true }), desde);
        await faixa(pagina).getByText(REJEITADO).waitFor();
        await foto(pagina, "numeros-faixa-recusada-escuro");
      },
      { esquema: "dark" },
    );
  });
});
