import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { afterEach, describe, expect, it, vi } from "vitest";
import { iniciar } from "../iniciar";
import { servidor } from "../testes/servidor";

const mensagens: unknown[] = [];
const pedidosBackend: Array<{ caminho: string; corpo: Record<string, unknown> }> = [];

/** The page path of the sign-in: ana has the second factor, davi two companies; the rest go straight in. */
function backend() {
  servidor.use(
    http.post("/v1/auth/:etapa", async ({ request, params }) => {
      const caminho = `/v1/auth/${params.etapa}`;
      const corpo = (await request.json()) as Record<string, unknown>;
      pedidosBackend.push({ caminho, corpo });
      if (caminho === "/v1/auth/login") {
        if (corpo.senha === "errada") return HttpResponse.json({ codigo: "CREDENCIAIS_INVALIDAS" }, { status: 401 });
        if (corpo.email === "ana@loja.com") return HttpResponse.json({ desafio: "totp", tokenDesafio: "d-ana" });
        if (corpo.email === "davi@loja.com")
          return HttpResponse.json({ desafio: "empresa", tokenDesafio: "d-davi", empresas: [{ id: "c-1", nome: "Loja Azul" }] });
        return HttpResponse.json({ accessToken: "tk" });
      }
      if (caminho === "/v1/auth/empresa") return HttpResponse.json({ accessToken: "tk-davi" });
      if (caminho === "/v1/auth/totp")
        return corpo.codigo === "123456"
          ? HttpResponse.json({ accessToken: "tk-ana" })
          : HttpResponse.json({ codigo: "CODIGO_INVALIDO" }, { status: 401 });
      return HttpResponse.json({ codigo: "NAO_ENCONTRADO" }, { status: 404 });
    }),
  );
}

function abrirJanelaLogin() {
  window.miruHost = { janela: "login", invoke: vi.fn(), listen: vi.fn(async () => () => undefined) };
  window.chrome = { webview: { postMessage: (m: unknown) => mensagens.push(m) } };
  backend();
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

const postagens = () => mensagens.map((m) => JSON.parse(String(m)));

let fechar: () => void = () => undefined;
afterEach(() => {
  fechar();
  mensagens.length = 0;
  pedidosBackend.length = 0;
  delete window.chrome;
});

describe("login window page", () => {
  it("signs the page session in first, then posts the same credentials to the host as a string", async () => {
    fechar = abrirJanelaLogin();
    await entrar("vera@loja.com", 'se"nha\\x', false);
    await waitFor(() => expect(mensagens).toHaveLength(1));
    expect(pedidosBackend).toEqual([
      { caminho: "/v1/auth/login", corpo: { email: "vera@loja.com", senha: 'se"nha\\x', manterConectado: false } },
    ]);
    expect(mensagens).toEqual(['{"tipo":"miru:login","dados":{"email":"vera@loja.com","senha":"se\\"nha\\\\x","manter":false}}']);
    expect(screen.getByRole("button", { name: "Entrando…" })).toBeDisabled();
    act(() => window.miruLoginResposta?.({ ok: true }));
    expect(await screen.findByRole("status")).toHaveTextContent("Pronto! Abrindo o MIRU…");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a refused page sign-in shows the catalogue's words and tells the host nothing", async () => {
    fechar = abrirJanelaLogin();
    await entrar("vera@loja.com", "errada");
    expect(await screen.findByRole("alert")).toHaveTextContent("E-mail ou senha incorretos");
    expect(mensagens).toEqual([]);
    expect(screen.getByLabelText("Senha")).toHaveValue("");
    expect(screen.getByLabelText("E-mail")).toHaveValue("vera@loja.com");
  });

  it.each([
    {
      caso: "the code stage",
      email: "ana@loja.com",
      passar: async () => {
        await screen.findByRole("heading", { name: "Código de verificação" });
        fireEvent.change(screen.getByRole("textbox", { name: "Dígito 1 de 6" }), { target: { value: "123456" } });
        await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
      },
      etapa: ["/v1/auth/totp", { tokenDesafio: "d-ana", codigo: "123456", lembrarComputador: false }],
    },
    {
      caso: "the company stage",
      email: "davi@loja.com",
      passar: async () => {
        await screen.findByRole("heading", { name: "Em qual empresa você quer entrar?" });
        await userEvent.click(screen.getByRole("button", { name: "Loja Azul" }));
      },
      etapa: ["/v1/auth/empresa", { tokenDesafio: "d-davi", clienteId: "c-1" }],
    },
  ])("shows $caso when the page path asks, and posts to the host only once it is passed", async ({ email, passar, etapa }) => {
    fechar = abrirJanelaLogin();
    await entrar(email, "certa");
    await passar();
    await waitFor(() => expect(mensagens).toHaveLength(1));
    expect(pedidosBackend.map((p) => [p.caminho, p.corpo]).at(-1)).toEqual(etapa);
    expect(postagens()[0]).toEqual({ tipo: "miru:login", dados: { email, senha: "certa", manter: true } });
  });

  it.each([
    { caso: "a message", resposta: { ok: false, mensagem: "E-mail ou senha invalidos." }, texto: "E-mail ou senha invalidos." },
    { caso: "a totp challenge", resposta: { ok: false, desafio: "totp" }, texto: "o canal do aplicativo também pede a verificação em duas etapas" },
    { caso: "a company challenge", resposta: { ok: false, desafio: "empresa" }, texto: "o canal do aplicativo ainda não consegue perguntar qual" },
    { caso: "another challenge", resposta: { ok: false, desafio: "outro" }, texto: "uma verificação que ele ainda não consegue fazer" },
  ])("the host answering $caso is said in words, back on the credentials with the password emptied", async ({ resposta, texto }) => {
    fechar = abrirJanelaLogin();
    await entrar("ana@loja.com", "certa");
    fireEvent.change(await screen.findByRole("textbox", { name: "Dígito 1 de 6" }), { target: { value: "123456" } });
    await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
    await waitFor(() => expect(mensagens).toHaveLength(1));
    act(() => window.miruLoginResposta?.(resposta));
    expect(await screen.findByRole("alert")).toHaveTextContent(texto);
    expect(screen.getByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(screen.getByLabelText("Senha")).toHaveValue("");
    expect(screen.getByLabelText("Senha")).toHaveFocus();
    expect(screen.getByLabelText("E-mail")).toHaveValue("ana@loja.com");
    expect(screen.getByRole("button", { name: "Entrar" })).toBeEnabled();
  });

  it("without the host's message channel it says so instead of waiting forever", async () => {
    fechar = abrirJanelaLogin();
    delete window.chrome;
    await entrar("vera@loja.com", "x");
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
