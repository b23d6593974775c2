import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http } from "msw";
import { afterEach, describe, expect, it, vi } from "vitest";
import { iniciar } from "../iniciar";
import { servidor } from "../testes/servidor";

const mensagens: unknown[] = [];
const pedidosBackend = vi.fn();

function abrirJanelaLogin() {
  window.miruHost = { janela: "login", invoke: vi.fn(), listen: vi.fn(async () => () => undefined) };
  window.chrome = { webview: { postMessage: (m: unknown) => mensagens.push(m) } };
  servidor.use(http.all("/v1/*", () => void pedidosBackend()));
  const raiz = document.createElement("div");
  raiz.id = "raiz";
  document.body.append(raiz);
  let react: ReturnType<typeof iniciar> | undefined;
  act(() => {
    react = iniciar();
  });
  return () => {
    act(() => react?.unmount());
    raiz.remove();
  };
}

async function entrar(email: string, senha: string, manter = true) {
  await userEvent.type(await screen.findByLabelText("E-mail"), email);
  await userEvent.type(screen.getByLabelText("Senha"), senha);
  if (!manter) await userEvent.click(screen.getByLabelText("Manter conectado"));
  await userEvent.click(screen.getByRole("button", { name: "Entrar" }));
}

let fechar: () => void = () => undefined;
afterEach(() => {
  fechar();
  mensagens.length = 0;
  pedidosBackend.mockClear();
  delete window.chrome;
});

describe("login window page", () => {
  it("posts the login message as a string and asks nothing of the backend itself", async () => {
    fechar = abrirJanelaLogin();
    await entrar("ana@loja.com", 'se"nha\\x', false);
    expect(mensagens).toEqual(['{"tipo":"miru:login","dados":{"email":"ana@loja.com","senha":"se\\"nha\\\\x","manter":false}}']);
    expect(screen.getByRole("button", { name: "Entrando…" })).toBeDisabled();
    expect(pedidosBackend).not.toHaveBeenCalled();
  });

  it.each([
    { caso: "a message", resposta: { ok: false, mensagem: "E-mail ou senha invalidos." }, texto: "E-mail ou senha invalidos." },
    { caso: "a totp challenge", resposta: { ok: false, desafio: "totp" }, texto: "código de verificação em duas etapas" },
    { caso: "a company challenge", resposta: { ok: false, desafio: "empresa" }, texto: "mais de uma empresa" },
    { caso: "another challenge", resposta: { ok: false, desafio: "outro" }, texto: "uma verificação que esta janela ainda não consegue fazer" },
  ])("shows $caso, empties the password and lets the seller try again", async ({ resposta, texto }) => {
    fechar = abrirJanelaLogin();
    await entrar("ana@loja.com", "errada");
    act(() => window.miruLoginResposta?.(resposta));
    expect(await screen.findByRole("alert")).toHaveTextContent(texto);
    expect(screen.getByLabelText("Senha")).toHaveValue("");
    expect(screen.getByLabelText("Senha")).toHaveFocus();
    expect(screen.getByLabelText("E-mail")).toHaveValue("ana@loja.com");
    expect(screen.getByRole("button", { name: "Entrar" })).toBeEnabled();
  });

  it("a success says the app is opening", async () => {
    fechar = abrirJanelaLogin();
    await entrar("ana@loja.com", "certa");
    act(() => window.miruLoginResposta?.({ ok: true }));
    expect(await screen.findByRole("status")).toHaveTextContent("Pronto! Abrindo o MIRU…");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("without the host's message channel it says so instead of waiting forever", async () => {
    fechar = abrirJanelaLogin();
    delete window.chrome;
    await entrar("ana@loja.com", "x");
    expect(await screen.findByRole("alert")).toHaveTextContent("não conseguiu falar com o aplicativo");
  });

  it("removes its reply function when it goes away", async () => {
    fechar = abrirJanelaLogin();
    await screen.findByLabelText("E-mail");
    expect(typeof window.miruLoginResposta).toBe("function");
    fechar();
    fechar = () => undefined;
    await waitFor(() => expect(window.miruLoginResposta).toBeUndefined());
  });
});
