import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it, vi } from "vitest";
import { iniciar } from "../iniciar";
import { renderizarAplicacao, semSessao, sessaoValida, usuario } from "../testes/aplicacao";
import { ponteFalsa } from "../testes/ponteFalsa";
import { servidor } from "../testes/servidor";
import { useSessao } from "./contexto";

describe("root decision", () => {
  it("shows the splash, then the login screen when no session exists", async () => {
    semSessao();
    renderizarAplicacao("/");
    expect(screen.getByRole("status")).toHaveTextContent("Abrindo o MIRU…");
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
  });

  it("shows the login screen when /v1/me answers 401", async () => {
    servidor.use(
      http.post("/v1/auth/refresh", () => HttpResponse.json({ accessToken: "tk" })),
      http.get("/v1/me", () => HttpResponse.json({ codigo: "NAO_AUTENTICADO" }, { status: 401 })),
    );
    renderizarAplicacao("/");
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
  });

  it("a failed session query shows the login screen and is not retried", async () => {
    let pedidos = 0;
    servidor.use(
      http.post("/v1/auth/refresh", () => HttpResponse.json({ accessToken: "tk" })),
      http.get("/v1/me", () => {
        pedidos++;
        return HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 });
      }),
    );
    renderizarAplicacao("/");
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(pedidos).toBe(1);
  });

  it.each([
    {
      caso: "a server that cannot be reached",
      refresh: () => HttpResponse.error(),
      texto: "Confira a internet deste computador.",
      demorado: true,
    },
    {
      caso: "a backend being updated",
      refresh: () => new HttpResponse("<html>502</html>", { status: 502, headers: { "content-type": "text/html" } }),
      texto: "O MIRU está sendo atualizado.",
      demorado: false,
    },
  ])("at start, $caso is not 'no session': the page says so and tries again", async ({ refresh, texto, demorado }) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let fora = true;
      servidor.use(
        http.post("/v1/auth/refresh", () => (fora ? refresh() : HttpResponse.json({ accessToken: "tk" }))),
        http.get("/v1/me", () => HttpResponse.json(usuario())),
      );
      renderizarAplicacao("/");
      await act(() => vi.advanceTimersByTimeAsync(10_000));
      expect(await screen.findByRole("heading", { name: "Não conseguimos falar com o servidor" })).toBeInTheDocument();
      expect(screen.getByText(new RegExp(texto))).toBeInTheDocument();
      expect(screen.queryByRole("heading", { name: "Entrar" })).toBeNull();
      const botao = screen.getByRole("button", { name: "Tentar de novo" });
      fireEvent.click(botao);
      // Each attempt insists for a while on a dead connection; meanwhile the button says so.
      if (demorado) expect(await screen.findByRole("button", { name: "Tentando de novo…" })).toBeDisabled();
      await act(() => vi.advanceTimersByTimeAsync(10_000));
      expect(await screen.findByRole("button", { name: "Tentar de novo" })).toBeEnabled();
      fora = false;
      await act(() => vi.advanceTimersByTimeAsync(16_000));
      expect(await screen.findByRole("heading", { name: "Início" })).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it("opening /entrar while logged in lands on / without a history entry for /entrar", async () => {
    sessaoValida(usuario());
    window.location.hash = "#/blacklist";
    const entradas = window.history.length;
    renderizarAplicacao("/entrar");
    expect(await screen.findByRole("heading", { name: "Início" })).toBeInTheDocument();
    expect(window.location.hash).toBe("#/");
    expect(window.history.length).toBe(entradas + 1);
  });

  it("a lost session drops to the login screen at once", async () => {
    sessaoValida(usuario());
    const { cliente } = renderizarAplicacao("/");
    expect(await screen.findByRole("heading", { name: "Início" })).toBeInTheDocument();

    servidor.use(
      http.post("/v1/auth/refresh", () => new HttpResponse(null, { status: 401 })),
      http.get("/v1/algo", () => new HttpResponse(null, { status: 401 })),
    );
    await cliente.get("/v1/algo").catch(() => undefined);
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
  });
});

describe("session query timing", () => {
  it("asks /v1/me again every 60 s while a user is known, and never while nobody is", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let pedidosEu = 0;
      let renovacoes = 0;
      servidor.use(
        http.post("/v1/auth/refresh", () => {
          renovacoes++;
          return HttpResponse.json({ accessToken: "tk" });
        }),
        http.get("/v1/me", () => {
          pedidosEu++;
          return HttpResponse.json(usuario());
        }),
      );
      renderizarAplicacao("/");
      await screen.findByRole("heading", { name: "Início" });
      expect(pedidosEu).toBe(1);
      await vi.advanceTimersByTimeAsync(60_000);
      await waitFor(() => expect(pedidosEu).toBe(2));
      await vi.advanceTimersByTimeAsync(60_000);
      await waitFor(() => expect(pedidosEu).toBe(3));
      expect(renovacoes).toBe(1);

      servidor.use(
        http.post("/v1/auth/refresh", () => {
          renovacoes++;
          return new HttpResponse(null, { status: 401 });
        }),
      );
      cleanup();
      renderizarAplicacao("/");
      await screen.findByRole("heading", { name: "Entrar" });
      expect(renovacoes).toBe(2);
      await vi.advanceTimersByTimeAsync(180_000);
      expect(renovacoes).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("login and logout", () => {
  it("a logout followed by a login of another user shows none of the first user's data", async () => {
    let cookieValido = true;
    servidor.use(
      http.post("/v1/auth/refresh", () =>
        cookieValido ? HttpResponse.json({ accessToken: "tk-ana" }) : new HttpResponse(null, { status: 401 }),
      ),
      http.post("/v1/auth/logout", () => {
        cookieValido = false;
        return new HttpResponse(null, { status: 204 });
      }),
      http.post("/v1/auth/login", async ({ request }) => {
        const corpo = (await request.json()) as Record<string, unknown>;
        expect(corpo).toEqual({ email: "bruno@loja.com", senha: "segredo-bruno", manterConectado: true });
        return HttpResponse.json({ accessToken: "tk-bruno" });
      }),
      http.get("/v1/me", ({ request }) =>
        request.headers.get("authorization") === "Bearer tk-bruno"
          ? HttpResponse.json(usuario({ nome: "Bruno Lima", cliente: { nome: "Loja Verde" } }))
          : HttpResponse.json(usuario({ nome: "Ana Souza", cliente: { nome: "Loja Azul" } })),
      ),
    );
    const { cache } = renderizarAplicacao("/");
    expect(await screen.findByText("Ana")).toBeInTheDocument();
    cache.setQueryData(["numeros"], ["numero da Ana"]);

    await userEvent.click(screen.getByRole("button", { name: "Sair da conta" }));
    await userEvent.click(within(screen.getByRole("dialog", { name: "Sair da conta?" })).getByRole("button", { name: "Sair da conta" }));

    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(cache.getQueryData(["numeros"])).toBeUndefined();
    expect(cache.getQueryCache().getAll().some((q) => JSON.stringify(q.state.data ?? null).includes("Ana"))).toBe(false);

    await userEvent.type(screen.getByLabelText("E-mail"), "bruno@loja.com");
    await userEvent.type(screen.getByLabelText("Senha"), "segredo-bruno");
    await userEvent.click(screen.getByRole("button", { name: "Entrar" }));

    expect(await screen.findByText("Bruno")).toBeInTheDocument();
    expect(screen.getByText("Loja Verde")).toBeInTheDocument();
    expect(screen.queryByText(/Ana|Loja Azul/)).toBeNull();
  });

  it("a logout whose request fails still ends the session", async () => {
    let cookieValido = true;
    servidor.use(
      http.post("/v1/auth/refresh", () =>
        cookieValido ? HttpResponse.json({ accessToken: "tk" }) : new HttpResponse(null, { status: 401 }),
      ),
      http.get("/v1/me", () => HttpResponse.json(usuario())),
      http.post("/v1/auth/logout", () => {
        cookieValido = false;
        return HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 });
      }),
    );
    const { cliente } = renderizarAplicacao("/");
    await userEvent.click(await screen.findByRole("button", { name: "Sair da conta" }));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Sair da conta" }));
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(cliente.autenticado).toBe(false);
  });
});

describe("a sign-out is final", () => {
  // The backend keeps honouring the refresh cookie: only the page can make the sign-out stick.
  function backendQueNaoEsquece(logout: () => Response) {
    const pedidos = { refresh: 0, logout: 0, logoutComToken: [] as Array<string | null> };
    servidor.use(
      http.post("/v1/auth/refresh", () => {
        pedidos.refresh++;
        return HttpResponse.json({ accessToken: "tk" });
      }),
      http.get("/v1/me", () => HttpResponse.json(usuario())),
      http.post("/v1/auth/logout", ({ request }) => {
        pedidos.logout++;
        pedidos.logoutComToken.push(request.headers.get("authorization"));
        return logout();
      }),
    );
    return pedidos;
  }

  async function sairDaConta() {
    await userEvent.click(await screen.findByRole("button", { name: "Sair da conta" }));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Sair da conta" }));
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
  }

  it.each([
    { caso: "answered 500", logout: () => HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }) },
    { caso: "sent while offline", logout: () => HttpResponse.error() },
  ])("with the logout $caso: no renewal, not even after a restart, and the logout goes again", async ({ logout }) => {
    let respostaDoLogout = logout;
    const pedidos = backendQueNaoEsquece(() => respostaDoLogout());
    const host = ponteFalsa({ abas_listar: [] });
    const primeira = renderizarAplicacao("/", { ponte: host.ponte });
    await sairDaConta();
    const renovacoes = pedidos.refresh;
    expect(host.comandos("app_apagar_cookies")).toHaveLength(1);

    // The network comes back: the server hears the logout again, with the old session's token.
    respostaDoLogout = () => new HttpResponse(null, { status: 204 });
    window.dispatchEvent(new Event("online"));
    await waitFor(() => expect(pedidos.logout).toBe(2));
    expect(pedidos.logoutComToken).toEqual(["Bearer tk", "Bearer tk"]);
    // Taken: nothing more goes.
    await new Promise((r) => setTimeout(r, 50));
    window.dispatchEvent(new Event("online"));
    await new Promise((r) => setTimeout(r, 50));
    expect(pedidos.logout).toBe(2);

    // The session query runs again on its own; the page restarts with the same storage.
    await primeira.cache.refetchQueries();
    primeira.unmount();
    renderizarAplicacao("/");
    expect(await screen.findByRole("heading", { name: "Entrar" })).toBeInTheDocument();
    expect(pedidos.refresh).toBe(renovacoes);
  });

  it("a new sign-in renews again", async () => {
    const pedidos = backendQueNaoEsquece(() => new HttpResponse(null, { status: 204 }));
    servidor.use(http.post("/v1/auth/login", () => HttpResponse.json({ accessToken: "tk-2" })));
    const primeira = renderizarAplicacao("/");
    await sairDaConta();
    await userEvent.type(screen.getByLabelText("E-mail"), "ana@loja.com");
    await userEvent.type(screen.getByLabelText("Senha"), "segredo");
    await userEvent.click(screen.getByRole("button", { name: "Entrar" }));
    expect(await screen.findByRole("button", { name: "Sair da conta" })).toBeInTheDocument();
    primeira.unmount();
    const antes = pedidos.refresh;
    renderizarAplicacao("/");
    expect(await screen.findByRole("button", { name: "Sair da conta" })).toBeInTheDocument();
    expect(pedidos.refresh).toBe(antes + 1);
  });
});

describe("theme and the server", () => {
  it.each([
    { caso: "escuro from the server is applied and stored", guardado: null, tema: "escuro", depois: "escuro" },
    { caso: "null returns to following the system", guardado: "escuro", tema: null, depois: null },
    { caso: "an absent theme changes nothing", guardado: "escuro", tema: undefined, depois: "escuro" },
  ] as const)("$caso", async ({ guardado, tema, depois }) => {
    if (guardado) {
      localStorage.setItem("miru-tema", guardado);
      document.documentElement.setAttribute("data-tema", guardado);
    }
    const temas: unknown[] = [];
    servidor.use(
      http.put("/v1/me/tema", async ({ request }) => {
        temas.push(await request.json());
        return new HttpResponse(null, { status: 204 });
      }),
    );
    sessaoValida(usuario({ tema }));
    renderizarAplicacao("/");
    await screen.findByRole("heading", { name: "Início" });
    await waitFor(() => expect(localStorage.getItem("miru-tema")).toBe(depois));
    expect(document.documentElement.getAttribute("data-tema")).toBe(depois);
  });

  it("a local change is sent to the server, and a failure is announced", async () => {
    const temas: unknown[] = [];
    let falhar = false;
    servidor.use(
      http.put("/v1/me/tema", async ({ request }) => {
        temas.push(await request.json());
        return falhar ? HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }) : new HttpResponse(null, { status: 204 });
      }),
    );
    sessaoValida(usuario());
    renderizarAplicacao("/");
    await userEvent.click(await screen.findByRole("switch"));
    await waitFor(() => expect(temas).toEqual([{ tema: "escuro" }]));

    const falhas = vi.fn();
    window.addEventListener("miru:tema-falhou", falhas);
    falhar = true;
    await userEvent.click(screen.getByRole("switch"));
    await waitFor(() => expect(falhas).toHaveBeenCalledTimes(1));
    expect(temas).toEqual([{ tema: "escuro" }, { tema: "claro" }]);
    window.removeEventListener("miru:tema-falhou", falhas);
  });

  it("changes go one at a time and a change overtaken while waiting is not sent", async () => {
    const temas: unknown[] = [];
    let emVoo = 0;
    let maximo = 0;
    const soltar: Array<() => void> = [];
    servidor.use(
      http.put("/v1/me/tema", async ({ request }) => {
        temas.push(await request.json());
        maximo = Math.max(maximo, ++emVoo);
        await new Promise<void>((r) => soltar.push(r));
        emVoo--;
        return new HttpResponse(null, { status: 204 });
      }),
    );
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const chave = await screen.findByRole("switch");
    await userEvent.click(chave);
    await waitFor(() => expect(temas).toHaveLength(1));
    await userEvent.click(chave);
    await userEvent.click(chave);
    await act(async () => soltar.shift()?.());
    await waitFor(() => expect(temas).toHaveLength(2));
    await act(async () => soltar.shift()?.());
    expect(temas).toEqual([{ tema: "escuro" }, { tema: "escuro" }]);
    expect(maximo).toBe(1);
  });

  it("nothing is sent while nobody is logged in", async () => {
    semSessao();
    const pedidos = vi.fn();
    servidor.use(http.put("/v1/me/tema", () => void pedidos()));
    renderizarAplicacao("/");
    await screen.findByRole("heading", { name: "Entrar" });
    window.dispatchEvent(new CustomEvent("miru:tema", { detail: "escuro" }));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(pedidos).not.toHaveBeenCalled();
  });
});

describe("programming errors", () => {
  it("useSessao outside its provider throws", () => {
    function Fora() {
      useSessao();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Fora />)).toThrow("useSessao fora do ProvedorSessao");
  });

  it("starting without the root element fails", () => {
    const documento = document.implementation.createHTMLDocument("vazio");
    expect(() => iniciar(documento)).toThrow("elemento #raiz ausente");
  });
});
