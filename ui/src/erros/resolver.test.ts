import { describe, expect, it } from "vitest";
import { ErroApi, type Problema } from "../api/ErroApi";
import { catalogo } from "./catalogo";
import { camposDoErro, resolverErro } from "./resolver";

const erroApi = (problema: Partial<Problema> & { status: number; codigo: string }) =>
  new ErroApi({ title: "título do servidor", ...problema });

describe("resolverErro", () => {
  it.each([
    {
      caso: "a catalogued code beats its status",
      erro: erroApi({ status: 401, codigo: "CREDENCIAIS_INVALIDAS" }),
      titulo: "E-mail ou senha incorretos",
      nosso: false,
    },
    {
      caso: "an unknown code falls back to its status",
      erro: erroApi({ status: 503, codigo: "NOVO_CODIGO", correlacaoId: "abc-123" }),
      titulo: "O servidor não conseguiu responder",
      nosso: true,
      correlacao: "abc-123",
    },
    {
      caso: "the entry's flag wins over a 4xx status",
      erro: erroApi({ status: 400, codigo: "ERRO_INTERNO" }),
      titulo: "Falha do sistema",
      nosso: true,
    },
    {
      caso: "an entry without a flag follows a 5xx status",
      erro: erroApi({ status: 500, codigo: "CSRF" }),
      titulo: "Pedido bloqueado por segurança",
      nosso: true,
    },
    {
      caso: "the client's own code for an unreadable 2xx",
      erro: erroApi({ status: 200, codigo: "RESPOSTA_INVALIDA" }),
      titulo: "Não foi possível concluir",
      nosso: false,
    },
    { caso: "408", erro: erroApi({ status: 408, codigo: "ERRO" }), titulo: "O servidor demorou para responder", nosso: false },
    { caso: "429", erro: erroApi({ status: 429, codigo: "ERRO" }), titulo: "O servidor demorou para responder", nosso: false },
    { caso: "413", erro: erroApi({ status: 413, codigo: "ERRO" }), titulo: "Arquivo grande demais", nosso: false },
    { caso: "415", erro: erroApi({ status: 415, codigo: "ERRO" }), titulo: "Formato de arquivo não aceito", nosso: false },
    { caso: "403", erro: erroApi({ status: 403, codigo: "ERRO" }), titulo: "Você não tem acesso a isto", nosso: false },
    { caso: "status 0", erro: erroApi({ status: 0, codigo: "ERRO" }), titulo: "Sem conexão com o servidor", nosso: false },
    {
      caso: "a code named like an Object member",
      erro: erroApi({ status: 400, codigo: "toString" }),
      titulo: "Não foi possível concluir",
      nosso: false,
    },
    {
      caso: "a correlation code that is not a string",
      erro: erroApi({ status: 500, codigo: "ERRO", correlacaoId: 42 }),
      titulo: "O servidor não conseguiu responder",
      nosso: true,
    },
  ])("$caso", ({ erro, titulo, nosso, correlacao }) => {
    const resolvido = resolverErro(erro);
    expect(resolvido.titulo).toBe(titulo);
    expect(resolvido.nossoProblema).toBe(nosso);
    expect(resolvido.codigo).toBe(erro.codigo);
    expect(resolvido.correlacaoId).toBe(correlacao ?? null);
  });

  it("anything that is not an API error is a lost connection", () => {
    expect(resolverErro(new TypeError("Failed to fetch"))).toEqual({
      titulo: "Sem conexão com o servidor",
      solucao: "Confira sua internet e tente de novo. O que você digitou continua aqui na tela.",
      nossoProblema: false,
      codigo: "SEM_CONEXAO",
      correlacaoId: null,
    });
  });

  it("never shows the server's own title", () => {
    expect(resolverErro(erroApi({ status: 422, codigo: "X" })).titulo).not.toBe("título do servidor");
  });

  it("has 120 entries, each with a title and a remedy", () => {
    const entradas = Object.values(catalogo);
    expect(entradas).toHaveLength(120);
    for (const entrada of entradas) {
      expect(entrada.titulo.trim()).not.toBe("");
      expect(entrada.solucao.trim()).not.toBe("");
    }
  });
});

describe("camposDoErro", () => {
  it("lists the blamed fields for people, dropping empty ones", () => {
    const erro = erroApi({ status: 400, codigo: "REQUISICAO_INVALIDA", erros: [{ campo: "/contato/nome" }, { campo: "" }, "solto"] });
    expect(camposDoErro(erro)).toEqual(["contato › nome"]);
  });

  it.each([
    { caso: "a field without a leading slash", erros: [{ campo: "a/b/c" }], campos: ["a › b › c"] },
    { caso: "a number", erros: [{ campo: 3 }], campos: ["3"] },
    { caso: "an object without campo", erros: [{ outro: 1 }, null], campos: [] },
    { caso: "no array", erros: { campo: "/x" }, campos: [] },
  ])("$caso", ({ erros, campos }) => {
    expect(camposDoErro(erroApi({ status: 400, codigo: "X", erros }))).toEqual(campos);
  });

  it("gives nothing for other errors", () => {
    expect(camposDoErro(new Error("x"))).toEqual([]);
  });
});
