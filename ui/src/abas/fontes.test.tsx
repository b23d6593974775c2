import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ponteFalsa } from "../testes/ponteFalsa";
import { criarFonteDemonstracao } from "./fonteDemonstracao";
import { criarFonteHost } from "./fonteHost";
import type { Aba } from "../plataforma/abas";
import { useAbas } from "./useAbas";

const resumo = (abas: Aba[]) => abas.map((a) => `${a.contaId}:${a.estado}${a.ativa ? "*" : ""}`).join(" ");

describe("demonstration source", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("adds 'Numero novo 5' as conta-05, active and connecting, then asks for the QR at 900 ms and is up at 2600 ms", async () => {
    vi.useFakeTimers();
    const fonte = criarFonteDemonstracao();
    const anuncios: Aba[][] = [];
    fonte.aoAtualizar((abas) => anuncios.push(abas));
    await fonte.adicionar();
    const nova = anuncios[0].at(-1)!;
    expect(nova).toEqual({ contaId: "conta-05", apelido: "Numero novo 5", estado: "conectando", ativa: true, cor: 4 });
    expect(anuncios[0].filter((a) => a.ativa)).toHaveLength(1);

    vi.advanceTimersByTime(899);
    expect(anuncios).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(anuncios[1].at(-1)!.estado).toBe("pedindo_qr");
    vi.advanceTimersByTime(1699);
    expect(anuncios).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(anuncios[2].at(-1)!.estado).toBe("no_ar");
  });

  it("the sixth tab added gets the counter 10", async () => {
    const fonte = criarFonteDemonstracao();
    for (let i = 0; i < 6; i++) await fonte.adicionar();
    const abas = await fonte.listar();
    expect(abas.slice(4).map((a) => a.contaId)).toEqual(["conta-05", "conta-06", "conta-07", "conta-08", "conta-09", "conta-010"]);
    expect(abas.at(-1)!.apelido).toBe("Numero novo 10");
  });

  it("a tab removed before its timers leaves no trace when they fire", async () => {
    vi.useFakeTimers();
    const fonte = criarFonteDemonstracao();
    await fonte.adicionar();
    await fonte.remover("conta-05", false);
    vi.advanceTimersByTime(3000);
    expect((await fonte.listar()).map((a) => a.contaId)).toEqual(["conta-01", "conta-02", "conta-03", "conta-04"]);
  });

  it.each([
    { caso: "activating an id", acao: (f: ReturnType<typeof criarFonteDemonstracao>) => f.ativar("conta-03"), esperado: "conta-01:no_ar conta-02:pedindo_qr conta-03:conectando* conta-04:caiu" },
    { caso: "activating an unknown id activates the first", acao: (f: ReturnType<typeof criarFonteDemonstracao>) => f.ativar("x").then(() => f.ativar("nada")), esperado: "conta-01:no_ar* conta-02:pedindo_qr conta-03:conectando conta-04:caiu" },
    { caso: "removing the active tab activates the first left", acao: (f: ReturnType<typeof criarFonteDemonstracao>) => f.ativar("conta-03").then(() => f.remover("conta-03", true)), esperado: "conta-01:no_ar* conta-02:pedindo_qr conta-04:caiu" },
    { caso: "removing another tab keeps the active one", acao: (f: ReturnType<typeof criarFonteDemonstracao>) => f.remover("conta-02", false), esperado: "conta-01:no_ar* conta-03:conectando conta-04:caiu" },
    { caso: "reordering puts the named first, skips unknown ids and keeps the rest in order", acao: (f: ReturnType<typeof criarFonteDemonstracao>) => f.reordenar(["conta-03", "x", "conta-01", "conta-03"]), esperado: "conta-03:conectando conta-01:no_ar* conta-02:pedindo_qr conta-04:caiu" },
  ])("$caso", async ({ acao, esperado }) => {
    const fonte = criarFonteDemonstracao();
    const anuncios: Aba[][] = [];
    fonte.aoAtualizar((abas) => anuncios.push(abas));
    await acao(fonte);
    expect(resumo(anuncios.at(-1)!)).toBe(esperado);
    expect(resumo(await fonte.listar())).toBe(esperado);
  });

  it("hands out copies, and stops announcing to a finished subscription", async () => {
    const fonte = criarFonteDemonstracao();
    const lista = await fonte.listar();
    lista[0].apelido = "mexido";
    expect((await fonte.listar())[0].apelido).toBe("Vendas 01");
    const ouvinte = vi.fn();
    const parar = fonte.aoAtualizar(ouvinte);
    await fonte.apelidar("conta-01", "Loja");
    parar();
    await fonte.apelidar("conta-01", "Loja 2");
    expect(ouvinte).toHaveBeenCalledTimes(1);
    expect(ouvinte.mock.calls[0][0][0].apelido).toBe("Loja");
  });
});

describe("host source and useAbas", () => {
  const lista: Aba[] = [
    { contaId: "a", apelido: "A", estado: "conectando", ativa: false },
    { contaId: "b", apelido: "B", estado: "conectando", ativa: true },
  ];

  it("sends one host command per operation with the named arguments", async () => {
    const falsa = ponteFalsa({ abas_listar: lista });
    const fonte = criarFonteHost(falsa.ponte);
    await fonte.listar();
    await fonte.ativar("a");
    await fonte.adicionar();
    await fonte.remover("a", true);
    await fonte.apelidar("b", "Bê");
    await fonte.reordenar(["b", "a"]);
    await fonte.recarregar("a");
    await fonte.abrirConversa("b", "5511@c.us");
    await fonte.colorir("a", 5);
    await fonte.silenciar("b", "8h");
    expect(falsa.chamadas).toEqual([
      ["abas_listar", {}],
      ["aba_ativar", { contaId: "a" }],
      ["aba_adicionar", {}],
      ["aba_remover", { contaId: "a", deslogar: true }],
      ["aba_apelidar", { contaId: "b", apelido: "Bê" }],
      ["aba_reordenar", { ordem: ["b", "a"] }],
      ["aba_recarregar", { contaId: "a" }],
      ["aba_abrir_conversa", { contaId: "b", conversaId: "5511@c.us" }],
      ["aba_colorir", { contaId: "a", cor: 5 }],
      ["aba_silenciar", { contaId: "b", por: "8h" }],
    ]);
  });

  it("takes the listed tabs, then every announced list; the active one is the first marked", async () => {
    const falsa = ponteFalsa({ abas_listar: lista });
    const fonte = criarFonteHost(falsa.ponte);
    const { result, unmount } = renderHook(() => useAbas(fonte));
    expect(result.current.carregando).toBe(true);
    await waitFor(() => expect(result.current.carregando).toBe(false));
    expect(result.current.abas).toEqual(lista);
    expect(result.current.ativa?.contaId).toBe("b");

    act(() => falsa.anunciar("abas://atualizadas", [{ ...lista[0], ativa: true }]));
    expect(result.current.abas.map((a) => a.contaId)).toEqual(["a"]);
    expect(result.current.ativa?.contaId).toBe("a");
    act(() => falsa.anunciar("abas://atualizadas", { nao: "é lista" }));
    expect(result.current.abas.map((a) => a.contaId)).toEqual(["a"]);

    expect(falsa.comandos("abas_listar")).toHaveLength(1);
    unmount();
    expect(falsa.ouvindo("abas://atualizadas")).toBe(0);
  });

  it("a failed listing leaves the list empty until the first announcement; failed commands are ignored", async () => {
    const falsa = ponteFalsa({ abas_listar: new Error("casca nao iniciada"), aba_ativar: new Error("numero nao esta aberto") });
    const fonte = criarFonteHost(falsa.ponte);
    const { result } = await act(async () => renderHook(() => useAbas(fonte)));
    expect(result.current.carregando).toBe(false);
    expect(result.current.abas).toEqual([]);
    act(() => result.current.ativar("x"));
    act(() => falsa.anunciar("abas://atualizadas", lista));
    expect(result.current.abas).toEqual(lista);
  });

  it("a listing that settles after an announcement overwrites it", async () => {
    let responder: (abas: Aba[]) => void = () => undefined;
    const falsa = ponteFalsa({ abas_listar: () => new Promise((r) => (responder = r)) });
    const fonte = criarFonteHost(falsa.ponte);
    const { result } = renderHook(() => useAbas(fonte));
    await waitFor(() => expect(falsa.chamadas).toHaveLength(1));
    act(() => falsa.anunciar("abas://atualizadas", [lista[0]]));
    expect(result.current.abas).toHaveLength(1);
    await act(async () => responder(lista));
    expect(result.current.abas).toEqual(lista);
  });
});
