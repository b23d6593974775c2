import { http, HttpResponse } from "msw";
import { afterEach, describe, expect, it, vi } from "vitest";
import { servidor } from "../testes/servidor";
import { ClienteApi } from "./ClienteApi";
import { ErroApi } from "./ErroApi";

const BASE = "http://api.teste";

function novoCliente(token: string | null = null) {
  const cliente = new ClienteApi({ baseUrl: BASE });
  if (token) cliente.definirToken(token);
  const perdas = vi.fn();
  cliente.aoPerderSessao(perdas);
  return { cliente, perdas };
}

async function falhaDe(promessa: Promise<unknown>): Promise<ErroApi> {
  try {
    await promessa;
  } catch (erro) {
    if (erro instanceof ErroApi) return erro;
    throw erro;
  }
  throw new Error("deveria ter falhado");
}

/** A refresh endpoint that counts its calls and hands out numbered tokens. */
function renovacaoContada(resposta: () => Response = () => HttpResponse.json({ accessToken: "novo" })) {
  const pedidos: Request[] = [];
  servidor.use(
    http.post(`${BASE}/v1/auth/refresh`, ({ request }) => {
      pedidos.push(request);
      return resposta();
    }),
  );
  return pedidos;
}

describe("insisting fetch", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("retries after 300 and 1000 ms and returns the third answer after 1.3 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let tentativas = 0;
    servidor.use(
      http.get(`${BASE}/v1/x`, () => {
        tentativas++;
        return tentativas <= 2 ? HttpResponse.error() : HttpResponse.json({ ok: 1 });
      }),
    );
    const { cliente } = novoCliente();
    let resultado: unknown = "pendente";
    const pedido = cliente.get("/v1/x").then((r) => (resultado = r));

    await vi.advanceTimersByTimeAsync(1299);
    expect(resultado).toBe("pendente");
    expect(cliente.reconectando).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await pedido;
    expect(resultado).toEqual({ ok: 1 });
    expect(tentativas).toBe(3);
    expect(cliente.reconectando).toBe(false);
  });

  it("gives up after five attempts and 9.3 s with the network error itself", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let tentativas = 0;
    servidor.use(
      http.get(`${BASE}/v1/x`, () => {
        tentativas++;
        return HttpResponse.error();
      }),
    );
    const { cliente } = novoCliente();
    let erro: unknown = null;
    const pedido = cliente.get("/v1/x").catch((e: unknown) => (erro = e));
    await vi.advanceTimersByTimeAsync(9299);
    expect(erro).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await pedido;
    expect(tentativas).toBe(5);
    expect(erro).toBeInstanceOf(TypeError);
    expect(erro).not.toBeInstanceOf(ErroApi);
  });

  it("does not retry an answer with an error status", async () => {
    let tentativas = 0;
    servidor.use(
      http.get(`${BASE}/v1/x`, () => {
        tentativas++;
        return HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 });
      }),
    );
    await falhaDe(novoCliente().cliente.get("/v1/x"));
    expect(tentativas).toBe(1);
  });
});

describe("answers", () => {
  const html = (status: number) => new HttpResponse("<html>aguarde</html>", { status, headers: { "content-type": "text/html" } });

  it.each([
    { caso: "502 HTML", resposta: () => html(502), codigo: "MIRU_ATUALIZANDO", status: 502, atualizando: true },
    { caso: "404 HTML", resposta: () => html(404), codigo: "MIRU_ATUALIZANDO", status: 404, atualizando: true },
    { caso: "523 HTML", resposta: () => html(523), codigo: "MIRU_ATUALIZANDO", status: 523, atualizando: true },
    {
      caso: "502 JSON",
      resposta: () => HttpResponse.json({ codigo: "FILA_INDISPONIVEL", title: "x" }, { status: 502 }),
      codigo: "FILA_INDISPONIVEL",
      status: 502,
      atualizando: false,
    },
    { caso: "500 HTML", resposta: () => html(500), codigo: "ERRO", status: 500, atualizando: false },
    {
      caso: "SESSOES_FORA_DO_AR",
      resposta: () => HttpResponse.json({ codigo: "SESSOES_FORA_DO_AR" }, { status: 503 }),
      codigo: "SESSOES_FORA_DO_AR",
      status: 503,
      atualizando: true,
    },
    {
      caso: "200 plain text",
      resposta: () => new HttpResponse("tudo certo", { status: 200, headers: { "content-type": "text/plain" } }),
      codigo: "RESPOSTA_INVALIDA",
      status: 200,
      atualizando: false,
    },
  ])("$caso fails with $codigo", async ({ resposta, codigo, status, atualizando }) => {
    servidor.use(http.get(`${BASE}/v1/x`, resposta));
    const { cliente } = novoCliente();
    const erro = await falhaDe(cliente.get("/v1/x"));
    expect(erro.name).toBe("ErroApi");
    expect(erro.codigo).toBe(codigo);
    expect(erro.status).toBe(status);
    expect(cliente.emAtualizacao).toBe(atualizando);
  });

  it.each([
    { caso: "empty 200", resposta: () => new HttpResponse("", { status: 200 }), valor: null },
    { caso: "204", resposta: () => new HttpResponse(null, { status: 204 }), valor: undefined },
    { caso: "JSON 200", resposta: () => HttpResponse.json([1, 2]), valor: [1, 2] },
  ])("$caso resolves to its value", async ({ resposta, valor }) => {
    servidor.use(http.get(`${BASE}/v1/x`, resposta));
    await expect(novoCliente().cliente.get("/v1/x")).resolves.toEqual(valor);
  });

  it("keeps every field of the error body and lets the backend's own fields win", async () => {
    servidor.use(
      http.post(`${BASE}/v1/x`, () =>
        HttpResponse.json(
          { status: 422, codigo: "EMAIL_EM_USO", title: "E-mail repetido", correlacaoId: "c-1", erros: [{ campo: "/email" }] },
          { status: 409 },
        ),
      ),
    );
    const erro = await falhaDe(novoCliente().cliente.post("/v1/x", {}));
    expect(erro.message).toBe("E-mail repetido");
    expect(erro.status).toBe(422);
    expect(erro.problema).toEqual({
      status: 422,
      codigo: "EMAIL_EM_USO",
      title: "E-mail repetido",
      correlacaoId: "c-1",
      erros: [{ campo: "/email" }],
    });
  });

  it("an error body without fields gets ERRO and the generic title", async () => {
    servidor.use(http.get(`${BASE}/v1/x`, () => HttpResponse.json({}, { status: 400 })));
    const erro = await falhaDe(novoCliente().cliente.get("/v1/x"));
    expect(erro.problema).toEqual({ status: 400, codigo: "ERRO", title: "Não foi possível concluir" });
  });

  it("a normal answer clears the being-updated flag", async () => {
    let vez = 0;
    servidor.use(http.get(`${BASE}/v1/x`, () => (vez++ === 0 ? html(503) : HttpResponse.json({}))));
    const { cliente } = novoCliente();
    await falhaDe(cliente.get("/v1/x"));
    expect(cliente.emAtualizacao).toBe(true);
    await cliente.get("/v1/x");
    expect(cliente.emAtualizacao).toBe(false);
  });
});

describe("request shape", () => {
  it("sends the token, JSON bodies with their type, and form data as it is", async () => {
    const vistos: Array<{ metodo: string; auth: string | null; tipo: string | null; corpo: string }> = [];
    servidor.use(
      http.all(`${BASE}/v1/x`, async ({ request }) => {
        vistos.push({
          metodo: request.method,
          auth: request.headers.get("authorization"),
          tipo: request.headers.get("content-type"),
          corpo: await request.text(),
        });
        return HttpResponse.json({});
      }),
    );
    const { cliente } = novoCliente("t1");
    const formulario = new FormData();
    formulario.append("arquivo", "abc");
    await cliente.put("/v1/x", { a: 1 });
    await cliente.patch("/v1/x", formulario);
    await cliente.excluir("/v1/x");
    cliente.definirToken(null);
    await cliente.get("/v1/x");

    expect(vistos[0]).toEqual({ metodo: "PUT", auth: "Bearer t1", tipo: "application/json", corpo: '{"a":1}' });
    expect(vistos[1].metodo).toBe("PATCH");
    expect(vistos[1].tipo).toMatch(/^multipart\/form-data/);
    expect(vistos[1].corpo).toContain("abc");
    expect(vistos[2]).toEqual({ metodo: "DELETE", auth: "Bearer t1", tipo: null, corpo: "" });
    expect(vistos[3].auth).toBeNull();
  });
});

describe("renewal", () => {
  it("a 401 without a token fails at once, without a refresh", async () => {
    const renovacoes = renovacaoContada();
    servidor.use(http.get(`${BASE}/v1/x`, () => HttpResponse.json({ codigo: "NAO_AUTENTICADO" }, { status: 401 })));
    const erro = await falhaDe(novoCliente().cliente.get("/v1/x"));
    expect(erro.codigo).toBe("NAO_AUTENTICADO");
    expect(renovacoes).toHaveLength(0);
  });

  it("a 401 with a token refreshes through the cookie once and repeats with the new token", async () => {
    const renovacoes = renovacaoContada();
    const tokens: Array<string | null> = [];
    servidor.use(
      http.get(`${BASE}/v1/x`, ({ request }) => {
        const auth = request.headers.get("authorization");
        tokens.push(auth);
        return auth === "Bearer novo" ? HttpResponse.json({ ok: true }) : new HttpResponse(null, { status: 401 });
      }),
    );
    const { cliente } = novoCliente("velho");
    await expect(cliente.get("/v1/x")).resolves.toEqual({ ok: true });
    expect(tokens).toEqual(["Bearer velho", "Bearer novo"]);
    expect(renovacoes).toHaveLength(1);
    expect(renovacoes[0].headers.get("x-quorvel-csrf")).toBe("1");
    expect(renovacoes[0].headers.get("authorization")).toBeNull();
    expect(cliente.tokenAtual).toBe("novo");
  });

  it("three requests failing with 401 together share one refresh", async () => {
    const renovacoes = renovacaoContada();
    servidor.use(
      http.get(`${BASE}/v1/:n`, ({ request, params }) =>
        request.headers.get("authorization") === "Bearer novo"
          ? HttpResponse.json({ n: params.n })
          : new HttpResponse(null, { status: 401 }),
      ),
    );
    const { cliente } = novoCliente("velho");
    const respostas = await Promise.all([cliente.get("/v1/a"), cliente.get("/v1/b"), cliente.get("/v1/c")]);
    expect(respostas).toEqual([{ n: "a" }, { n: "b" }, { n: "c" }]);
    expect(renovacoes).toHaveLength(1);
  });

  it("a second 401 after a renewal is not renewed again", async () => {
    const renovacoes = renovacaoContada();
    servidor.use(http.get(`${BASE}/v1/x`, () => HttpResponse.json({ codigo: "PROIBIDO" }, { status: 401 })));
    const erro = await falhaDe(novoCliente("velho").cliente.get("/v1/x"));
    expect(erro.codigo).toBe("PROIBIDO");
    expect(renovacoes).toHaveLength(1);
  });

  it("a refresh answering 401 clears the token and raises the lost session", async () => {
    renovacaoContada(() => new HttpResponse(null, { status: 401 }));
    const { cliente, perdas } = novoCliente("velho");
    await expect(cliente.renovarSessao()).resolves.toBe(false);
    expect(cliente.autenticado).toBe(false);
    expect(perdas).toHaveBeenCalledTimes(1);
  });

  it("a backend that is being updated does not log anyone out", async () => {
    servidor.use(
      http.get(`${BASE}/v1/x`, () => HttpResponse.json({ codigo: "SESSOES_FORA_DO_AR" }, { status: 503 })),
    );
    renovacaoContada(() => new HttpResponse(null, { status: 401 }));
    const { cliente, perdas } = novoCliente("velho");
    await falhaDe(cliente.get("/v1/x"));
    await expect(cliente.renovarSessao()).resolves.toBe(false);
    expect(perdas).not.toHaveBeenCalled();
  });

  it.each([
    {
      caso: "a 5xx",
      resposta: () => HttpResponse.json({}, { status: 500 }),
      codigo: "ERRO",
      titulo: "Não foi possível renovar a sessão agora",
    },
    {
      caso: "a 2xx without accessToken",
      resposta: () => HttpResponse.json({ token: "x" }),
      codigo: "RESPOSTA_INVALIDA",
      titulo: "O servidor respondeu algo que não entendemos",
    },
    {
      caso: "an HTML 503",
      resposta: () => new HttpResponse("<p>", { status: 503, headers: { "content-type": "text/html" } }),
      codigo: "MIRU_ATUALIZANDO",
      titulo: "Estamos atualizando o MIRU",
    },
  ])("a refresh answering $caso fails with $codigo and keeps the token", async ({ resposta, codigo, titulo }) => {
    renovacaoContada(resposta);
    const { cliente, perdas } = novoCliente("velho");
    const erro = await falhaDe(cliente.renovarSessao());
    expect([erro.codigo, erro.message]).toEqual([codigo, titulo]);
    expect(cliente.tokenAtual).toBe("velho");
    expect(perdas).not.toHaveBeenCalled();
  });

  it("a replacement renewal supplies the token; its failure clears the token and raises the lost session", async () => {
    const renovacoes = renovacaoContada();
    const { cliente, perdas } = novoCliente("velho");
    cliente.definirRenovacao(async () => "de-outro");
    await expect(cliente.renovarSessao()).resolves.toBe(true);
    expect(cliente.tokenAtual).toBe("de-outro");

    cliente.definirRenovacao(async () => {
      throw new Error("visão encerrada");
    });
    await expect(cliente.renovarSessao()).resolves.toBe(false);
    expect(cliente.autenticado).toBe(false);
    expect(perdas).toHaveBeenCalledTimes(1);
    expect(renovacoes).toHaveLength(0);
  });

  it("tells aoRenovarToken of every new token", async () => {
    renovacaoContada();
    const avisos: Array<string | null> = [];
    const cliente = new ClienteApi({ baseUrl: BASE, aoRenovarToken: (t) => avisos.push(t) });
    cliente.definirToken("a");
    await cliente.renovarSessao();
    expect(avisos).toEqual(["a", "novo"]);
  });
});

describe("baixar", () => {
  it("downloads a blob, renewing once on 401 even without a held token", async () => {
    renovacaoContada();
    servidor.use(
      http.get(`${BASE}/v1/arquivo`, ({ request }) =>
        request.headers.get("authorization") === "Bearer novo"
          ? new HttpResponse("conteúdo", { headers: { "content-type": "text/csv" } })
          : new HttpResponse(null, { status: 401 }),
      ),
    );
    const blob = await novoCliente().cliente.baixar("/v1/arquivo");
    expect(await blob.text()).toBe("conteúdo");
  });

  it("fails with DOWNLOAD on an error status", async () => {
    servidor.use(http.get(`${BASE}/v1/arquivo`, () => HttpResponse.json({ codigo: "X" }, { status: 404 })));
    const erro = await falhaDe(novoCliente().cliente.baixar("/v1/arquivo", { tentarRenovar: false }));
    expect([erro.codigo, erro.message, erro.status]).toEqual(["DOWNLOAD", "Não foi possível baixar o arquivo", 404]);
  });

  it("gives up when its time limit passes", async () => {
    let tentativas = 0;
    servidor.use(
      http.get(`${BASE}/v1/lento`, async () => {
        tentativas++;
        await new Promise((r) => setTimeout(r, 2000));
        return new HttpResponse("tarde");
      }),
    );
    await expect(novoCliente().cliente.baixar("/v1/lento", { prazoMs: 50 })).rejects.toMatchObject({
      name: "AbortError",
    });
    expect(tentativas).toBe(1);
  });
});
