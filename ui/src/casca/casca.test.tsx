import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it, vi } from "vitest";
import { renderizarAplicacao, sessaoValida, TODAS_PERMISSOES, usuario } from "../testes/aplicacao";
import { servidor } from "../testes/servidor";
import { iniciais } from "../avatar/iniciais";

async function menu() {
  return within(await screen.findByRole("navigation", { name: "Menu principal" }));
}

function textosDoMenu(nav: Awaited<ReturnType<typeof menu>>) {
  return nav.getAllByRole("link").map((link: HTMLElement) => link.textContent);
}

describe("side menu", () => {
  it.each([
    { caso: "all permissions, no menu", permissoes: TODAS_PERMISSOES, menu: undefined, itens: ["Inicio", "Blacklist", "Equipes", "Usuarios"] },
    { caso: "menu of the blacklist only", permissoes: TODAS_PERMISSOES, menu: ["blacklist"], itens: ["Blacklist", "Equipes"] },
    { caso: "without me:ler", permissoes: TODAS_PERMISSOES.filter((p) => p !== "me:ler"), menu: undefined, itens: ["Blacklist", "Equipes", "Usuarios"] },
    { caso: "a seller", permissoes: ["me:ler", "optout:ler"], menu: undefined, itens: ["Inicio", "Blacklist"] },
    { caso: "an empty menu", permissoes: TODAS_PERMISSOES, menu: [], itens: ["Equipes"] },
  ])("$caso", async ({ permissoes, menu: telas, itens }) => {
    sessaoValida(usuario({ permissoes, menu: telas }));
    renderizarAplicacao("/blacklist");
    const nav = await menu();
    expect(textosDoMenu(nav)).toEqual(itens);
    expect(nav.getByRole("button", { name: "Conversa" })).toBeInTheDocument();
  });

  it("marks the current route, '/' only when exact, and 'Conversa' on /conversa", async () => {
    sessaoValida(usuario());
    renderizarAplicacao("/blacklist");
    const nav = await menu();
    expect(nav.getByRole("link", { name: "Blacklist" })).toHaveAttribute("aria-current", "page");
    expect(nav.getByRole("link", { name: "Inicio" })).not.toHaveAttribute("aria-current");

    await userEvent.click(nav.getByRole("button", { name: "Conversa" }));
    expect(window.location.hash).toBe("#/conversa");
    expect(nav.getByRole("button", { name: "Conversa" })).toHaveAttribute("aria-current", "page");
    expect(nav.queryByRole("link", { current: "page" })).toBeNull();
    expect(screen.getByRole("main")).toHaveClass("em-conversa");
  });
});

describe("routes", () => {
  it("a route whose permission is missing shows the access-denied screen", async () => {
    sessaoValida(usuario({ permissoes: ["optout:ler"] }));
    renderizarAplicacao("/");
    expect(await screen.findByRole("heading", { name: "Esta tela não é do seu cargo" })).toBeInTheDocument();
    expect(screen.getByText("403")).toBeInTheDocument();
  });

  it.each(["/minha-conta", "/contas/123", "/conversas", "/contatos/importar"])("%s shows the not-found screen", async (rota) => {
    sessaoValida(usuario());
    renderizarAplicacao(rota);
    expect(await screen.findByRole("heading", { name: "Esta página não existe" })).toBeInTheDocument();
    expect(screen.getByText("404")).toBeInTheDocument();
  });

  it("'Voltar' goes back within the page, or home when the page has no history of its own", async () => {
    sessaoValida(usuario());
    renderizarAplicacao("/sumiu");
    await userEvent.click(await screen.findByRole("button", { name: "Voltar" }));
    expect(window.location.hash).toBe("#/");

    await userEvent.click(screen.getByRole("link", { name: "Blacklist" }));
    await userEvent.click(screen.getByRole("link", { name: /Ana/ }));
    await userEvent.click(await screen.findByRole("button", { name: "Voltar" }));
    await waitFor(() => expect(window.location.hash).toBe("#/blacklist"));
  });
});

describe("profile block", () => {
  it("shows the first name, the initials, the version, and links to /minha-conta", async () => {
    sessaoValida(usuario({ nome: "ana maria souza" }));
    renderizarAplicacao("/");
    const link = await screen.findByRole("link", { name: /ana/ });
    expect(link).toHaveAttribute("href", "#/minha-conta");
    expect(link).toHaveAttribute("title", "ana maria souza");
    expect(link).toHaveTextContent("AManaMIRU 0.2.0");
  });

  it.each([
    { nome: "Ana Souza", esperado: "AS" },
    { nome: "ana", esperado: "A" },
    { nome: "  élio   de castro  ", esperado: "ÉD" },
    { nome: "+55 11 90000-0004", esperado: "04" },
    { nome: "", esperado: "" },
  ])("initials of '$nome' are '$esperado'", ({ nome, esperado }) => {
    expect(iniciais(nome)).toBe(esperado);
  });
});

describe("a screen that fails", () => {
  it("shows its panel while the menu and the tab bar keep working", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    // An answer the users screen cannot draw: a person that is not an object.
    servidor.use(
      http.get("/v1/usuarios", () => HttpResponse.json({ itens: [null] })),
      http.get("/v1/equipes", () => HttpResponse.json({ itens: [] })),
      http.get("/v1/optout", () => HttpResponse.json({ itens: [] })),
    );
    sessaoValida(usuario());
    renderizarAplicacao("/usuarios");
    const painel = await screen.findByRole("alert");
    expect(painel).toHaveTextContent("Esta tela parou por uma falha do sistema");
    expect(within(painel).getByRole("button", { name: "Tentar de novo" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("tab", { name: /^Suporte/ }));
    expect(await screen.findByRole("region", { name: "Conversa" })).toHaveTextContent("Suporte");
    await userEvent.click(screen.getByRole("link", { name: "Blacklist" }));
    expect(await screen.findByRole("heading", { level: 1, name: "Blacklist" })).toBeInTheDocument();
    expect(screen.queryByText("Esta tela parou por uma falha do sistema")).toBeNull();
  });
});
