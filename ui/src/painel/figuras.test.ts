import { describe, expect, it } from "vitest";
import { serieMesclada, totais, variacao } from "./figuras";
import {
  caminhoDaArea,
  caminhoSuave,
  diaDeMaisEnviadas,
  diaMaisProximo,
  diasRotulados,
  pontos,
  temLinha,
  topo,
  yDoValor,
} from "./grafico";
import type { DiaDaSerie } from "./tipos";

function dias(enviadas: number[], respostas: number[] = enviadas.map(() => 0)): DiaDaSerie[] {
  return enviadas.map((e, i) => ({
    dia: `2025-03-${String(i + 1).padStart(2, "0")}`,
    enviadas: e,
    respostas: respostas[i],
    recebidas: 0,
    contatosNovos: 0,
    falhas: 0,
    optouts: 0,
  }));
}

describe("change of a field", () => {
  it.each([
    { caso: "3 days", enviadas: [5, 5, 9], esperado: null },
    { caso: "4 days split 2 and 2", enviadas: [10, 10, 15, 15], esperado: 50 },
    { caso: "5 days split 2 and 3", enviadas: [10, 10, 5, 5, 10], esperado: 0 },
    { caso: "5 days, a fall", enviadas: [20, 20, 5, 5, 10], esperado: -50 },
    { caso: "a zero first half", enviadas: [0, 0, 5, 5, 10], esperado: null },
  ])("$caso gives $esperado", ({ enviadas, esperado }) => {
    expect(variacao(dias(enviadas), "enviadas")).toBe(esperado);
  });
});

describe("summary and series", () => {
  it("sums the summary, counting missing figures as zero", () => {
    const item = { contaId: "a", rotulo: "A", taxaResposta: 0.5, enviadas: 10, respostas: 4, contatosNovos: 2, falhas: 1, optouts: 0 };
    expect(totais([item, { ...item, contaId: "b", enviadas: 5, falhas: undefined as unknown as number }])).toEqual({
      enviadas: 15,
      respostas: 8,
      optouts: 0,
      contatosNovos: 4,
      falhas: 1,
    });
  });

  it("merges the numbers' series by day, summing every field, oldest first", () => {
    const linha = (contaId: string, dia: string, enviadas: number, respostas: number) => ({
      contaId,
      dia,
      enviadas,
      respostas,
      recebidas: 1,
      contatosNovos: 1,
      falhas: 0,
      optouts: 1,
    });
    expect(
      serieMesclada([linha("a", "2025-03-02", 3, 1), linha("b", "2025-03-01", 5, 2), linha("b", "2025-03-02", 4, 0)]),
    ).toEqual([
      { dia: "2025-03-01", enviadas: 5, respostas: 2, recebidas: 1, contatosNovos: 1, falhas: 0, optouts: 1 },
      { dia: "2025-03-02", enviadas: 7, respostas: 1, recebidas: 2, contatosNovos: 2, falhas: 0, optouts: 2 },
    ]);
  });
});

describe("chart geometry", () => {
  it("scales to the largest value of either line, at least 1", () => {
    expect(topo(dias([0, 0], [0, 0]))).toBe(1);
    expect(topo(dias([3, 8], [9, 1]))).toBe(9);
    expect(yDoValor(0, 9)).toBe(230);
    expect(yDoValor(9, 9)).toBe(16);
  });

  it("draws smooth segments with their control points halfway across, to one decimal", () => {
    const lista = pontos([0, 3, 1], 3);
    expect(lista).toEqual([
      { x: 0, y: 230 },
      { x: 320, y: 16 },
      { x: 640, y: 230 - (1 / 3) * 214 },
    ]);
    expect(caminhoSuave(lista)).toBe("M0,230 C160,230 160,16 320,16 C480,16 480,158.7 640,158.7");
    expect(caminhoDaArea(lista)).toBe("M0,230 C160,230 160,16 320,16 C480,16 480,158.7 640,158.7 L640,230 L0,230 Z");
  });

  it.each([
    { dias: 4, rotulados: [0, 1, 2, 3] },
    { dias: 6, rotulados: [0, 1, 2, 3, 4, 5] },
    { dias: 7, rotulados: [0, 2, 4, 6] },
    { dias: 13, rotulados: [0, 3, 6, 9, 12] },
    { dias: 30, rotulados: [0, 5, 10, 15, 20, 29] },
    { dias: 31, rotulados: [0, 6, 12, 18, 24, 30] },
  ])("$dias days label days $rotulados", ({ dias: n, rotulados }) => {
    expect(diasRotulados(n)).toEqual(rotulados);
  });

  it("reads the first day with the most sent, and the day nearest a pointer", () => {
    expect(diaDeMaisEnviadas(dias([1, 7, 3, 7]))).toBe(1);
    expect(diaMaisProximo(0.49, 5)).toBe(2);
    expect(diaMaisProximo(-0.2, 5)).toBe(0);
    expect(diaMaisProximo(1.3, 5)).toBe(4);
  });

  it.each([
    { caso: "3 busy days", serie: dias([50, 50, 50]), linha: false },
    { caso: "4 days and 11 messages", serie: dias([3, 3, 2, 1], [1, 1, 0, 0]), linha: false },
    { caso: "4 days and 12 messages", serie: dias([3, 3, 2, 1], [1, 1, 1, 0]), linha: true },
  ])("$caso: line drawn = $linha", ({ serie, linha }) => {
    expect(temLinha(serie)).toBe(linha);
  });
});
