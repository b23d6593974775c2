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
      semSessao((pedido) => {
        if (pedido.caminho === "/v1/auth/recuperar") return { json: { ligada: true } };
        // The page path of the sign-in: ana has the second factor, everybody else goes straight in.
        if (pedido.caminho === "/v1/auth/login") {
          const { email } = JSON.parse(pedido.corpo);
          return { json: email === "ana@loja.com" ? { desafio: "totp", tokenDesafio: "d-ana" } : { accessToken: "tk" } };
        }
        if (pedido.caminho === "/v1/auth/totp") return { json: { accessToken: "tk-ana" } };
        return undefined;
      }),
    );
  });
  after(async () => {
    await servidor.fechar();
  });

  for (const canal of CANAIS)
  for (const esquema of ["light", "dark"]) {
    it(`signs the page session in, with the code stage when asked, then posts the exact login message (${canal}, ${esquema})`, async () => {
      await comNavegador(
        async (pagina, contexto) => {
          await instalarHostFalso(contexto, { canal, janela: "login" });
          await pagina.goto(`${servidor.endereco}/login.html`);
          await pagina.getByLabel("E-mail").fill("ana@loja.com");
          await pagina.locator('input[name="senha"]').fill('s3nha "forte"');
          await pagina.getByLabel("Manter conectado").uncheck();
          await pagina.getByRole("button", { name: "Entrar" }).click();
          // The page path asks for the second factor: the window shows the code stage first.
          await pagina.getByRole("heading", { name: "Código de verificação" }).waitFor();
          assert.deepEqual(await pagina.evaluate(() => window.__mensagens), []);
          if (canal === CANAIS[0]) await fotografar(pagina, `janela-login-codigo-${esquema === "light" ? "claro" : "escuro"}`);
          await pagina.getByRole("textbox", { name: "Dígito 1 de 6" }).fill("123456");
          await pagina.getByRole("button", { name: "Confirmar" }).click();
          await pagina.waitForFunction(() => window.__mensagens.length === 1);
          assert.deepEqual(await pagina.evaluate(() => window.__mensagens), [
            '{"tipo":"miru:login","dados":{"email":"ana@loja.com","senha":"s3nha \\"forte\\"","manter":false}}',
          ]);
          assert.deepEqual(
            servidor.pedidos.filter((p) => p.metodo === "POST").map((p) => [p.caminho, JSON.parse(p.corpo)]).slice(-2),
            [
              ["/v1/auth/login", { email: "ana@loja.com", senha: 's3nha "forte"', manterConectado: false }],
              ["/v1/auth/totp", { tokenDesafio: "d-ana", codigo: "123456", lembrarComputador: false }],
            ],
          );

          // The host's own sign-in meets a challenge it cannot answer: said in words, back on the form.
          await pagina.evaluate(() => window.miruLoginResposta && window.miruLoginResposta({ ok: false, desafio: "totp" }));
          assert.match(await pagina.getByRole("alert").textContent(), /canal do aplicativo também pede a verificação em duas etapas/);
          assert.equal(await pagina.locator('input[name="senha"]').inputValue(), "");
          assert.equal(await pagina.getByLabel("E-mail").inputValue(), "ana@loja.com");
          if (canal === CANAIS[0]) await fotografar(pagina, `janela-login-desafio-${esquema === "light" ? "claro" : "escuro"}`);

          await pagina.getByLabel("E-mail").fill("vera@loja.com");
          await pagina.locator('input[name="senha"]').fill("outra");
          await pagina.getByRole("button", { name: "Entrar" }).click();
          await pagina.waitForFunction(() => window.__mensagens.length === 2);
          await pagina.evaluate(() => window.miruLoginResposta && window.miruLoginResposta({ ok: false, mensagem: "E-mail ou senha invalidos." }));
          assert.equal((await pagina.getByRole("alert").textContent()).trim(), "E-mail ou senha invalidos.");

          await pagina.locator('input[name="senha"]').fill("mais uma");
          await pagina.getByRole("button", { name: "Entrar" }).click();
          await pagina.waitForFunction(() => window.__mensagens.length === 3);
          await pagina.evaluate(() => window.miruLoginResposta && window.miruLoginResposta({ ok: true }));
          assert.equal((await pagina.getByRole("status").textContent()).trim(), "Pronto! Abrindo o MIRU…");
          assert.equal(await pagina.getByRole("alert").count(), 0);
          if (canal === CANAIS[0]) await fotografar(pagina, `janela-login-pronto-${esquema === "light" ? "claro" : "escuro"}`);
        },
        { largura: 460, altura: 640, esquema },
      );
    });
  }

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
