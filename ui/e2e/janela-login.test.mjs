import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { CANAIS, instalarHostFalso } from "./hostFalso.mjs";
import { comNavegador, fotografar } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";
import { semSessao } from "./backend.mjs";

describe("login window and login screen", () => {
  let servidor;
  before(async () => {
    servidor = await iniciarServidor(
      semSessao((pedido) => (pedido.caminho === "/v1/auth/recuperar" ? { json: { ligada: true } } : undefined)),
    );
  });
  after(async () => {
    await servidor.fechar();
  });

  for (const canal of CANAIS)
  it(`posts the exact login message and shows each of the host's three replies (${canal})`, async () => {
    await comNavegador(
      async (pagina, contexto) => {
        await instalarHostFalso(contexto, { canal, janela: "login" });
        await pagina.goto(`${servidor.endereco}/login.html`);
        await pagina.getByLabel("E-mail").fill("ana@loja.com");
        await pagina.locator('input[name="senha"]').fill("s3nha \"forte\"");
        await pagina.getByLabel("Manter conectado").uncheck();
        await pagina.getByRole("button", { name: "Entrar" }).click();
        const mensagens = await pagina.evaluate(() => window.__mensagens);
        assert.deepEqual(mensagens, [
          '{"tipo":"miru:login","dados":{"email":"ana@loja.com","senha":"s3nha \\"forte\\"","manter":false}}',
        ]);

        await pagina.evaluate(() =>
          window.miruLoginResposta && window.miruLoginResposta({ ok: false, mensagem: "E-mail ou senha invalidos." }),
        );
        assert.equal((await pagina.getByRole("alert").textContent()).trim(), "E-mail ou senha invalidos.");
        assert.equal(await pagina.locator('input[name="senha"]').inputValue(), "");
        if (canal === CANAIS[0]) await fotografar(pagina, "janela-login-mensagem");

        await pagina.locator('input[name="senha"]').fill("outra");
        await pagina.getByRole("button", { name: "Entrar" }).click();
        await pagina.evaluate(() => window.miruLoginResposta && window.miruLoginResposta({ ok: false, desafio: "totp" }));
        assert.match(await pagina.getByRole("alert").textContent(), /verificação em duas etapas/);

        await pagina.locator('input[name="senha"]').fill("mais uma");
        await pagina.getByRole("button", { name: "Entrar" }).click();
        await pagina.evaluate(() => window.miruLoginResposta && window.miruLoginResposta({ ok: true }));
        assert.equal((await pagina.getByRole("status").textContent()).trim(), "Pronto! Abrindo o MIRU…");
        assert.equal(await pagina.getByRole("alert").count(), 0);
        assert.equal((await pagina.evaluate(() => window.__mensagens)).length, 3);
        if (canal === CANAIS[0]) await fotografar(pagina, "janela-login-pronto");
      },
      { largura: 460, altura: 580 },
    );
    assert.equal(servidor.pedidos.length, 0, "the login window's page must not call the backend");
  });

  for (const esquema of ["light", "dark"]) {
    it(`lays out the login screen with its showcase (${esquema})`, async () => {
      await comNavegador(
        async (pagina) => {
          await pagina.goto(servidor.endereco);
          await pagina.getByRole("button", { name: "Esqueci minha senha" }).waitFor();
          const vitrine = await pagina.locator(".vitrine").boundingBox();
          assert.ok(vitrine.width > 500, "the showcase takes the right half");
          await pagina.evaluate(() => document.fonts.ready);
          await fotografar(pagina, `entrar-vitrine-${esquema === "light" ? "claro" : "escuro"}`);
        },
        { esquema },
      );
    });
  }
});
