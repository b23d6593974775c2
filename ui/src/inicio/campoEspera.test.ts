import { describe, expect, it } from "vitest";
import { corPorNome } from "../avatar/corPorNome";
import { escalaDaBolha, escalaMinima, tamanhoCelula } from "./campoEspera";
import { criarFila } from "./filaDeDownloads";

describe("waiting field geometry", () => {
  it.each([
    { pessoas: 1, celula: 148 },
    { pessoas: 8, celula: 148 },
    { pessoas: 9, celula: 140 },
    { pessoas: 20, celula: 94 },
    { pessoas: 42, celula: 65 },
    { pessoas: 50, celula: 64 },
    { pessoas: 400, celula: 64 },
  ])("$pessoas people get $celula px cells", ({ pessoas, celula }) => {
    expect(tamanhoCelula(pessoas)).toBe(celula);
  });

  it.each([
    { celula: 148, minima: 48 / 148 },
    { celula: 100, minima: 0.42 },
    { celula: 64, minima: 0.42 },
  ])("the smallest bubble in a $celula px cell is $minima", ({ celula, minima }) => {
    expect(escalaMinima(celula)).toBeCloseTo(minima, 10);
  });

  it.each([
    { caso: "a fresh wait", segundos: 0, escala: (m: number) => m },
    { caso: "1 h", segundos: 3600, escala: (m: number) => m + (1 - m) / 2 },
    { caso: "2 h", segundos: 7200, escala: () => 1 },
    { caso: "3 h", segundos: 3 * 3600, escala: () => 1 },
  ])("$caso scales the bubble as the rule says", ({ segundos, escala }) => {
    const m = escalaMinima(148);
    expect(escalaDaBolha(segundos, m)).toBeCloseTo(escala(m), 10);
  });
});

describe("avatar colour", () => {
  it.each([
    // 31-fold hash of the UTF-16 codes, kept to 32 unsigned bits, modulo 8 (the long name wraps; worked out with BigInt).
    { nome: "", cor: 0 },
    { nome: "A", cor: 65 % 8 },
    { nome: "Ana", cor: (((65 * 31 + 110) * 31 + 97) >>> 0) % 8 },
    { nome: "Maria Aparecida dos Santos Oliveira", cor: 3 },
  ])("'$nome' gets colour $cor", ({ nome, cor }) => {
    expect(corPorNome(nome)).toBe(cor);
  });
});

describe("download queue", () => {
  it("runs at most four at a time, in order, and hands a freed slot to the next in line", async () => {
    const fila = criarFila(4);
    let emCurso = 0;
    let maximo = 0;
    const liberar: Array<() => void> = [];
    const ordem: number[] = [];
    const tarefas = Array.from({ length: 7 }, (_, i) =>
      fila.executar(async () => {
        ordem.push(i);
        emCurso++;
        maximo = Math.max(maximo, emCurso);
        await new Promise<void>((r) => liberar.push(r));
        emCurso--;
        return i;
      }),
    );
    await Promise.resolve();
    expect(ordem).toEqual([0, 1, 2, 3]);
    liberar.shift()!();
    // A newcomer arriving while the freed slot changes hands must wait its turn too.
    tarefas.push(fila.executar(async () => (ordem.push(99), 99)));
    while (ordem.length < 8 || liberar.length) {
      await new Promise((r) => setTimeout(r, 0));
      liberar.shift()?.();
    }
    expect(await Promise.all(tarefas)).toEqual([0, 1, 2, 3, 4, 5, 6, 99]);
    expect(ordem).toEqual([0, 1, 2, 3, 4, 5, 6, 99]);
    expect(maximo).toBe(4);
    expect(fila.emCurso).toBe(0);
  });

  it("a failed task frees its slot", async () => {
    const fila = criarFila(1);
    await expect(fila.executar(async () => Promise.reject(new Error("x")))).rejects.toThrow("x");
    await expect(fila.executar(async () => "ok")).resolves.toBe("ok");
  });
});
