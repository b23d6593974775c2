import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { comNavegador, fotografar } from "../navegador.mjs";
import { iniciarServidor } from "../servidor.mjs";
import { iniciarSimulador, repassarPara } from "./simulador.mjs";

const SENHA = "miru-demo-2025";

async function entrar(pagina, endereco, email) {
  await pagina.goto(endereco);
  await pagina.getByLabel("E-mail").fill(email);
  await pagina.locator('input[name="senha"]').fill(SENHA);
  await pagina.getByRole("button", { name: "Entrar" }).click();
  await pagina.getByRole("navigation", { name: "Menu principal" }).waitFor();
}

describe("management screens against the backend simulator", () => {
  let simulador;
  let servidor;
  before(async () => {
    simulador = await iniciarSimulador();
    servidor = await iniciarServidor(repassarPara(simulador.api));
  });
  after(async () => {
    await servidor?.fechar();
    await simulador?.fechar();
  });

  it("an administrator reads the dashboard, adds to the blacklist, creates a team and views the panel as a seller", async () => {
    await comNavegador(
      async (pagina) => {
        await entrar(pagina, servidor.endereco, "tiago@aurora.demo");
        await pagina.getByRole("heading", { level: 1, name: "Olá, Loja Aurora" }).waitFor();
        await pagina.getByRole("slider", { name: /^Enviadas e respostas por dia\./ }).waitFor();
        assert.match(await pagina.getByText(/está desconectado/).first().textContent(), /O número .+ está desconectado/);
        await pagina.evaluate(() => document.fonts.ready);
        await fotografar(pagina, "simulador-painel-claro");

        await pagina.getByRole("link", { name: "Blacklist" }).click();
        const lista = pagina.getByRole("region", { name: "Na blacklist" });
        await lista.getByRole("table").waitFor();
        assert.equal(await lista.getByRole("row").count(), 201);
        await pagina.getByRole("textbox", { name: "Números" }).fill("(11) 97777-1234\n21 96666-4321; abc");
        await pagina.getByRole("button", { name: "Adicionar", exact: true }).click();
        await pagina.getByText("2 registrado(s), 0 já estava(m) na lista, 1 inválido(s).").waitFor();
        await lista.getByRole("button", { name: "Copiar 21966664321" }).waitFor();

        await pagina.getByRole("link", { name: "Equipes" }).click();
        await pagina.getByRole("button", { name: "Nova equipe" }).click();
        await pagina.getByRole("textbox", { name: "Nome da equipe", exact: true }).fill("Oeste");
        await pagina.getByRole("button", { name: "Criar" }).click();
        await pagina.getByRole("textbox", { name: "Nome da equipe Oeste" }).waitFor();

        await pagina.getByRole("link", { name: "Usuarios" }).click();
        await pagina.getByRole("table").waitFor();
        await pronto(pagina);
        await fotografar(pagina, "simulador-usuarios-claro");
        await pagina.getByRole("row").filter({ hasText: "Vera Vendedora" }).getByRole("button", { name: "Ver como" }).click();
        const faixa = pagina.getByRole("region", { name: "Ver como" });
        await faixa.waitFor();
        const campo = pagina.getByRole("region", { name: "Esperando resposta" });
        await campo.waitFor();
        assert.equal(await campo.getByRole("link").count(), 10);
        await pagina.waitForFunction(() => document.querySelectorAll(".foto-contato img").length === 5);
        await pronto(pagina);
        await fotografar(pagina, "simulador-ver-como-claro");
        await faixa.getByRole("button", { name: "Voltar para a minha conta" }).click();
        await pagina.getByRole("table").waitFor();
        assert.equal(await faixa.count(), 0);
        assert.equal(await pagina.evaluate(() => location.hash), "#/usuarios");
      },
      { altura: 1000 },
    );
  });

  it("a company that has only just signed up sees its first steps (dark)", async () => {
    await comNavegador(
      async (pagina) => {
        await entrar(pagina, servidor.endereco, "marta@vila.demo");
        await pagina.getByRole("region", { name: "Comece por aqui" }).waitFor();
        await pronto(pagina);
        await fotografar(pagina, "simulador-painel-vazio-escuro");
      },
      { esquema: "dark" },
    );
  });
});

async function pronto(pagina) {
  await pagina.evaluate(() => document.fonts.ready);
}
