// The backend made to fail on purpose: the page tells each failure and never acts on one twice.
import assert from "node:assert/strict";
import { after, describe, it } from "node:test";
import { criarEmpresa } from "./empresa.mjs";
import { comNavegador, fotografar } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

const VISTAS = [
  { tema: "claro", esquema: "light", largura: 1280, altura: 800 },
  { tema: "escuro", esquema: "dark", largura: 900, altura: 700 },
];

const abertos = [];
/** The seeded company, with `falhar(pedido)` answering first when it returns something. */
async function servir(opcoes, falhar) {
  const empresa = criarEmpresa(opcoes);
  const servidor = await iniciarServidor((pedido) => falhar(pedido) ?? empresa.api(pedido));
  abertos.push(servidor);
  return servidor;
}
after(async () => {
  await Promise.all(abertos.map((s) => s.fechar()));
});

const ERRO_500 = { status: 500, json: { codigo: "ERRO_INTERNO", correlacaoId: "corr-e2e-1" } };
const ERRO_503 = { status: 503, json: { codigo: "INDISPONIVEL", correlacaoId: "corr-e2e-2" } };

describe("sign-out with the backend failing", () => {
  for (const { tema, esquema, largura, altura } of VISTAS) {
    it(`the logout answered 500 still ends the session, across a reload (${tema}, ${largura}×${altura})`, async () => {
      // The backend keeps honouring the refresh cookie: only the page can make the sign-out stick.
      const servidor = await servir({ papel: "operador" }, (p) => (p.caminho === "/v1/auth/logout" ? ERRO_500 : undefined));
      await comNavegador(
        async (pagina) => {
          await pagina.goto(`${servidor.endereco}/#/`);
          await pagina.getByRole("region", { name: "Esperando resposta" }).waitFor();
          await pagina.getByRole("button", { name: "Sair da conta" }).click();
          await pagina.getByRole("dialog").getByRole("button", { name: "Sair da conta" }).click();
          await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
          const renovacoes = () => servidor.pedidos.filter((p) => p.caminho === "/v1/auth/refresh").length;
          const antes = renovacoes();
          await pagina.reload();
          await pagina.getByRole("heading", { name: "Entrar" }).waitFor();
          await pagina.waitForTimeout(1500);
          assert.equal(await pagina.getByRole("region", { name: "Esperando resposta" }).count(), 0);
          assert.equal(renovacoes(), antes, "nothing renews until a new sign-in");
          await fotografar(pagina, `sair-com-falha-${tema}-${largura}`);
        },
        { esquema, largura, altura },
      );
    });
  }
});

describe("the home's failures", () => {
  const casos = [
    { caso: "500", falha: () => ERRO_500 },
    { caso: "503", falha: () => ERRO_503 },
    { caso: "slow, then 500", falha: () => ({ ...ERRO_500, atrasoMs: 2500 }) },
  ];
  for (const { tema, esquema, largura, altura } of VISTAS) {
    for (const { caso, falha } of casos) {
      it(`a first load answered ${caso} shows the error box and its retry (${tema}, ${largura}×${altura})`, async () => {
        let falhando = true;
        const servidor = await servir({ papel: "operador" }, (p) => (falhando && p.caminho === "/v1/inicio" ? falha() : undefined));
        await comNavegador(
          async (pagina) => {
            await pagina.goto(`${servidor.endereco}/#/`);
            const caixa = pagina.locator(".caixa-erro");
            await caixa.waitFor({ timeout: 15_000 });
            assert.equal(await pagina.getByRole("heading", { name: /^Olá/ }).count(), 0);
            await fotografar(pagina, `inicio-falhou-${caso.replace(/\W+/g, "-")}-${tema}-${largura}`);
            falhando = false;
            await caixa.getByRole("button", { name: "Tentar de novo" }).click();
            await pagina.getByRole("region", { name: "Esperando resposta" }).waitFor();
          },
          { esquema, largura, altura },
        );
      });
    }
  }

  it("offline at the first load: the error box, then the home once the network is back", async () => {
    const servidor = await servir({ papel: "operador" }, () => undefined);
    await comNavegador(async (pagina) => {
      await pagina.route("**/v1/inicio", (rota) => rota.abort("internetdisconnected"));
      await pagina.goto(`${servidor.endereco}/#/`);
      const caixa = pagina.locator(".caixa-erro");
      await caixa.waitFor({ timeout: 20_000 });
      await pagina.unroute("**/v1/inicio");
      await caixa.getByRole("button", { name: "Tentar de novo" }).click();
      await pagina.getByRole("region", { name: "Esperando resposta" }).waitFor();
    });
  });
});

describe("one click, one request", () => {
  it("two clicks 16 ms apart on Adicionar send one POST", async () => {
    const servidor = await servir({ papel: "admin" }, (p) =>
      p.metodo === "POST" && p.caminho === "/v1/optout" ? { json: { registrados: 1, jaExistiam: 0, invalidos: [] }, atrasoMs: 300 } : undefined,
    );
    await comNavegador(async (pagina) => {
      await pagina.goto(`${servidor.endereco}/#/blacklist`);
      const cartao = pagina.getByRole("region", { name: "Adicionar à blacklist" });
      await cartao.getByRole("textbox", { name: "Números" }).fill("11988887777");
      const botao = cartao.getByRole("button", { name: "Adicionar" });
      await botao.evaluate((b) => {
        b.click();
        setTimeout(() => b.click(), 16);
      });
      await pagina.getByText(/1 registrado\(s\)/).waitFor();
      await pagina.waitForTimeout(300);
      assert.equal(servidor.pedidos.filter((p) => p.metodo === "POST" && p.caminho === "/v1/optout").length, 1);
    });
  });
});
