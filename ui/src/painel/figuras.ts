import type { DiaDaSerie, ItemResumo, ItemSerie } from "./tipos";

export type CampoSomado = "enviadas" | "respostas" | "recebidas" | "contatosNovos" | "falhas" | "optouts";
const CAMPOS: readonly CampoSomado[] = ["enviadas", "respostas", "recebidas", "contatosNovos", "falhas", "optouts"];

export interface Totais {
  enviadas: number;
  respostas: number;
  optouts: number;
  contatosNovos: number;
  falhas: number;
}

const valor = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function totais(itens: readonly ItemResumo[]): Totais {
  const soma: Totais = { enviadas: 0, respostas: 0, optouts: 0, contatosNovos: 0, falhas: 0 };
  for (const item of itens) {
    soma.enviadas += valor(item.enviadas);
    soma.respostas += valor(item.respostas);
    soma.optouts += valor(item.optouts);
    soma.contatosNovos += valor(item.contatosNovos);
    soma.falhas += valor(item.falhas);
  }
  return soma;
}

/** One entry per day, every field summed across the numbers, oldest day first. */
export function serieMesclada(itens: readonly ItemSerie[]): DiaDaSerie[] {
  const porDia = new Map<string, DiaDaSerie>();
  for (const item of itens) {
    let dia = porDia.get(item.dia);
    if (!dia) {
      dia = { dia: item.dia, enviadas: 0, respostas: 0, recebidas: 0, contatosNovos: 0, falhas: 0, optouts: 0 };
      porDia.set(item.dia, dia);
    }
    for (const campo of CAMPOS) dia[campo] += valor(item[campo]);
  }
  return [...porDia.values()].sort((a, b) => (a.dia < b.dia ? -1 : a.dia > b.dia ? 1 : 0));
}

/**
 * Percent change of the second half of the period over the first (an odd day goes to the
 * second half). Unknown with fewer than 4 days, or when the first half is zero.
 */
export function variacao(serie: readonly DiaDaSerie[], campo: CampoSomado): number | null {
  if (serie.length < 4) return null;
  const meio = Math.floor(serie.length / 2);
  let primeira = 0;
  let segunda = 0;
  serie.forEach((dia, i) => {
    if (i < meio) primeira += dia[campo];
    else segunda += dia[campo];
  });
  if (primeira === 0) return null;
  return ((segunda - primeira) / primeira) * 100;
}
