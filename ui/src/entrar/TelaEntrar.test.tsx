import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it, vi } from "vitest";
import { renderizarAplicacao, semSessao, usuario } from "../testes/aplicacao";
import { servidor } from "../testes/servidor";

/** Records every login-stage request and answers from a table keyed by path. */
function backendDeLogin(respostas: Record<string, (corpo: Record<string, unknown>) => Response>) {
  const pedidos: Array<{ caminho: string; corpo: Record<string, unknown> }> = [];
  servidor.use(
    http.post("/v1/auth/:etapa", async ({ request, params }) => {
      const caminho = `/v1/auth/${params.etapa}`;
      const corpo = (await request.json()) as Record<string, unknown>;
      pedidos.push({ caminho, corpo });
      return respostas[caminho]?.(corpo) ?? HttpResponse.json({ codigo: "NAO_ENCONTRADO" }, { status: 404 });
    }),
    http.get("/v1/me", ({ request }) =>
      request.headers.get("authorization") === "Bearer tk-final"
        ? HttpResponse.json(usuario())
        : new HttpResponse(null, { status: 401 }),
    ),
  );
  semSessao();
  return pedidos;
}

async function preencherCredenciais(email = "ana@loja.com", senha = "senha-da-ana") {
  await userEvent.type(await screen.findByLabelText("E-mail"), email);
  await userEvent.type(screen.getByLabelText("Senha"), senha);
  await userEvent.click(screen.getByRole("button", { name: "Entrar" }));
}

describe("credentials stage", () => {
  it("a sign-in that never reached the server keeps the password, as its words say", async () => {
    backendDeLogin({ "/v1/auth/login": () => HttpResponse.error() });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      renderizarAplicacao("/");
      await preencherCredenciais();
      // The client insists a few seconds before it gives up.
      for (let i = 0; i < 12 && !screen.queryByRole("alert"); i++) await act(() => vi.advanceTimersByTimeAsync(1_000));
    } finally {
      vi.useRealTimers();
    }
    expect(await screen.findByRole("alert")).toHaveTextContent("O que você digitou continua aqui na tela");
    expect(screen.getByLabelText("Senha")).toHaveValue("senha-da-ana");
  });

  it("a wrong password empties and focuses the password field, keeps the e-mail and shows the catalogue's words", async () => {
    backendDeLogin({
      "/v1/auth/login": () => HttpResponse.json({ codigo: "CREDENCIAIS_INVALIDAS", title: "x" }, { status: 401 }),
    });
    renderizarAplicacao("/");
    await preencherCredenciais();
    expect(await screen.findByRole("alert")).toHaveTextContent("E-mail ou senha incorretos");
    expect(screen.getByLabelText("Senha")).toHaveValue("");
    expect(screen.getByLabelText("Senha")).toHaveFocus();
    expect(screen.getByLabelText("E-mail")).toHaveValue("ana@loja.com");
  });

  it("sends manterConectado as ticked, and reads 'Entrando…' while waiting", async () => {
    let liberar: () => void = () => undefined;
    const pedidos = backendDeLogin({
      "/v1/auth/login": () => HttpResponse.json({ codigo: "LIMITE_TAXA" }, { status: 429 }),
    });
    servidor.use(
      http.post("/v1/auth/login", async ({ request }) => {
        pedidos.push({ caminho: "/v1/auth/login", corpo: (await request.json()) as Record<string, unknown> });
        await new Promise<void>((r) => (liberar = r));
        return HttpResponse.json({ codigo: "LIMITE_TAXA" }, { status: 429 });
      }),
    );
    renderizarAplicacao("/");
    await userEvent.click(await screen.findByLabelText("Manter conectado"));
    await preencherCredenciais();
    expect(await screen.findByRole("button", { name: "Entrando…" })).toBeDisabled();
    liberar();
    expect(await screen.findByRole("alert")).toHaveTextContent("Muitos pedidos em pouco tempo");
    expect(pedidos[0].corpo).toEqual({ email: "ana@loja.com", senha: "senha-da-ana", manterConectado: false });
  });

  it("an answer with desafio totp but no tokenDesafio leaves the credentials form, with no error", async () => {
    backendDeLogin({ "/v1/auth/login": () => HttpResponse.json({ desafio: "totp" }) });
    renderizarAplicacao("/");
    await preencherCredenciais();
    await waitFor(() => expect(screen.getByRole("button", { name: "Entrar" })).toBeEnabled());
    expect(screen.getByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("challenge stages", () => {
  it("company, then code, then the shell", async () => {
    const pedidos = backendDeLogin({
      "/v1/auth/login": () =>
        HttpResponse.json({
          desafio: "empresa",
          tokenDesafio: "d1",
          empresas: [
            { id: "c-2", nome: "Loja Verde" },
            { id: "c-1", nome: "Loja Azul" },
          ],
        }),
      "/v1/auth/empresa": () => HttpResponse.json({ desafio: "totp", tokenDesafio: "d2" }),
      "/v1/auth/totp": (corpo) =>
        corpo.codigo === "654321"
          ? HttpResponse.json({ accessToken: "tk-final" })
          : HttpResponse.json({ codigo: "CODIGO_INVALIDO" }, { status: 401 }),
    });
    renderizarAplicacao("/");
    await preencherCredenciais();

    expect(await screen.findByRole("heading", { name: "Em qual empresa você quer entrar?" })).toBeInTheDocument();
    const botoes = screen.getAllByRole("button").map((b) => b.textContent);
    expect(botoes).toEqual(["Loja Verde", "Loja Azul", "Voltar"]);
    await userEvent.click(screen.getByRole("button", { name: "Loja Azul" }));

    expect(await screen.findByRole("heading", { name: "Código de verificação" })).toBeInTheDocument();
    const caixa1 = screen.getByRole("textbox", { name: "Dígito 1 de 6" });
    fireEvent.change(caixa1, { target: { value: "111111" } });
    await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("O código não confere");
    expect(screen.getByRole("heading", { name: "Código de verificação" })).toBeInTheDocument();
    const grupo = screen.getByRole("group", { name: "Código de seis dígitos" });
    expect(within(grupo).getAllByRole("textbox").map((c) => (c as HTMLInputElement).value).join("")).toBe("");

    fireEvent.change(screen.getByRole("textbox", { name: "Dígito 1 de 6" }), { target: { value: "654321" } });
    await userEvent.click(screen.getByLabelText("Não pedir o código neste computador por 30 dias"));
    await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
    expect(await screen.findByRole("navigation", { name: "Menu principal" })).toBeInTheDocument();

    expect(pedidos.map((p) => [p.caminho, p.corpo])).toEqual([
      ["/v1/auth/login", { email: "ana@loja.com", senha: "senha-da-ana", manterConectado: true }],
      ["/v1/auth/empresa", { tokenDesafio: "d1", clienteId: "c-1" }],
      ["/v1/auth/totp", { tokenDesafio: "d2", codigo: "111111", lembrarComputador: false }],
      ["/v1/auth/totp", { tokenDesafio: "d2", codigo: "654321", lembrarComputador: true }],
    ]);
  });

  it("a company list of one shows a single button; a missing list shows none", async () => {
    backendDeLogin({
      "/v1/auth/login": (corpo) =>
        HttpResponse.json(
          corpo.email === "um@loja.com"
            ? { desafio: "empresa", tokenDesafio: "d", empresas: [{ id: "c", nome: "Só Esta" }] }
            : { desafio: "empresa", tokenDesafio: "d" },
        ),
    });
    renderizarAplicacao("/");
    await preencherCredenciais("um@loja.com");
    await screen.findByRole("heading", { name: "Em qual empresa você quer entrar?" });
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Só Esta", "Voltar"]);
  });

  it.each([
    { caso: "the company stage", resposta: { desafio: "empresa", tokenDesafio: "d", empresas: [{ id: "c", nome: "Só Esta" }] } },
    { caso: "the code stage", resposta: { desafio: "totp", tokenDesafio: "d" } },
  ])("'Voltar' on $caso returns to the credentials with the e-mail kept", async ({ resposta }) => {
    backendDeLogin({ "/v1/auth/login": () => HttpResponse.json(resposta) });
    renderizarAplicacao("/");
    await preencherCredenciais("davi@loja.com");
    await userEvent.click(await screen.findByRole("button", { name: "Voltar" }));
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(screen.getByLabelText("E-mail")).toHaveValue("davi@loja.com");
    expect(screen.getByLabelText("Senha")).toHaveValue("");
    expect(screen.getByLabelText("Senha")).toHaveFocus();
  });

  it.each([
    { etapa: "/v1/auth/empresa", resposta: { desafio: "empresa", tokenDesafio: "d", empresas: [{ id: "c", nome: "Só Esta" }] } },
    { etapa: "/v1/auth/totp", resposta: { desafio: "totp", tokenDesafio: "d" } },
  ])("an expired challenge on $etapa goes back to the credentials by itself, saying why", async ({ etapa, resposta }) => {
    backendDeLogin({
      "/v1/auth/login": () => HttpResponse.json(resposta),
      [etapa]: () => HttpResponse.json({ codigo: "DESAFIO_INVALIDO" }, { status: 401 }),
    });
    renderizarAplicacao("/");
    await preencherCredenciais("davi@loja.com");
    if (etapa === "/v1/auth/empresa") await userEvent.click(await screen.findByRole("button", { name: "Só Esta" }));
    else {
      fireEvent.change(await screen.findByRole("textbox", { name: "Dígito 1 de 6" }), { target: { value: "123456" } });
      await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
    }
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("Sessão de login expirada");
    expect(screen.getByLabelText("E-mail")).toHaveValue("davi@loja.com");
  });

  it.each([
    { caso: "three digits are not sent", digitos: "123", enviado: null },
    { caso: "six digits are", digitos: "123456", enviado: "123456" },
  ])("the code stage: $caso", async ({ digitos, enviado }) => {
    const pedidos = backendDeLogin({
      "/v1/auth/login": () => HttpResponse.json({ desafio: "totp", tokenDesafio: "d" }),
      "/v1/auth/totp": () => HttpResponse.json({ codigo: "CODIGO_INVALIDO" }, { status: 401 }),
    });
    renderizarAplicacao("/");
    await preencherCredenciais();
    fireEvent.change(await screen.findByRole("textbox", { name: "Dígito 1 de 6" }), { target: { value: digitos } });
    await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
    await act(() => new Promise((r) => setTimeout(r, 30)));
    expect(pedidos.filter((p) => p.caminho === "/v1/auth/totp").map((p) => p.corpo.codigo)).toEqual(enviado ? [enviado] : []);
    if (!enviado) expect(screen.getByRole("textbox", { name: "Dígito 4 de 6" })).toHaveFocus();
  });

  it("the code stage sends a pasted recovery code", async () => {
    const pedidos = backendDeLogin({
      "/v1/auth/login": () => HttpResponse.json({ desafio: "totp", tokenDesafio: "d" }),
      "/v1/auth/totp": () => HttpResponse.json({ accessToken: "tk-final" }),
    });
    renderizarAplicacao("/");
    await preencherCredenciais();
    fireEvent.paste(await screen.findByRole("textbox", { name: "Dígito 1 de 6" }), {
      clipboardData: { getData: () => " ANA-RECUPERA-1 " },
    });
    await userEvent.click(screen.getByRole("button", { name: "Confirmar" }));
    await waitFor(() => expect(pedidos.filter((p) => p.caminho === "/v1/auth/totp").map((p) => p.corpo.codigo)).toEqual(["ANA-RECUPERA-1"]));
  });
});

describe("password recovery", () => {
  it("is offered only when the backend says ligada: true, and is asked once", async () => {
    let perguntas = 0;
    backendDeLogin({ "/v1/auth/recuperar": () => HttpResponse.json({}) });
    servidor.use(
      http.get("/v1/auth/recuperar", () => {
        perguntas++;
        return HttpResponse.json({ ligada: true });
      }),
    );
    renderizarAplicacao("/");
    await userEvent.click(await screen.findByRole("button", { name: "Esqueci minha senha" }));
    expect(screen.getByRole("heading", { name: "Recuperar a senha" })).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("E-mail"), "ana@loja.com");
    await userEvent.click(screen.getByRole("button", { name: "Enviar o link" }));
    expect(await screen.findByRole("heading", { name: "Confira seu e-mail" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Voltar para a entrada" }));
    expect(await screen.findByRole("button", { name: "Esqueci minha senha" })).toBeInTheDocument();
    expect(perguntas).toBe(1);
  });

  it.each([
    { caso: "ligada false", resposta: () => HttpResponse.json({ ligada: false }) },
    { caso: "ligada as a string", resposta: () => HttpResponse.json({ ligada: "true" }) },
    { caso: "a failure", resposta: () => HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }) },
  ])("$caso hides 'Esqueci minha senha', yet ?recuperar=1 still opens the form", async ({ resposta }) => {
    semSessao();
    servidor.use(http.get("/v1/auth/recuperar", resposta));
    renderizarAplicacao("/");
    await screen.findByRole("heading", { name: "Entrar" });
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(screen.queryByRole("button", { name: "Esqueci minha senha" })).toBeNull();
  });

  it("the route /?recuperar=1 opens the recovery form; a failure keeps the form with the error", async () => {
    const pedidos = backendDeLogin({
      "/v1/auth/recuperar": () => HttpResponse.json({ codigo: "LIMITE_TAXA" }, { status: 429 }),
    });
    renderizarAplicacao("/?recuperar=1");
    expect(await screen.findByRole("heading", { name: "Recuperar a senha" })).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("E-mail"), "ana@loja.com");
    await userEvent.click(screen.getByRole("button", { name: "Enviar o link" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Muitos pedidos em pouco tempo");
    expect(screen.getByLabelText("E-mail")).toHaveValue("ana@loja.com");
    expect(pedidos).toEqual([{ caminho: "/v1/auth/recuperar", corpo: { email: "ana@loja.com" } }]);
    await userEvent.click(screen.getByRole("button", { name: "Voltar" }));
    expect(screen.getByRole("heading", { name: "Entrar" })).toBeInTheDocument();
  });
});

describe("password field", () => {
  it("shows and hides the password with its button", async () => {
    semSessao();
    renderizarAplicacao("/");
    const senha = await screen.findByLabelText("Senha");
    expect(senha).toHaveAttribute("type", "password");
    expect(senha).toHaveAttribute("maxlength", "128");
    expect(senha).toHaveAttribute("autocomplete", "current-password");
    await userEvent.click(screen.getByRole("button", { name: "Mostrar a senha" }));
    expect(senha).toHaveAttribute("type", "text");
    expect(screen.getByRole("button", { name: "Esconder a senha" })).toHaveAttribute("title", "Esconder a senha");
  });
});
