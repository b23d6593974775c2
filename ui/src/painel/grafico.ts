import type { DiaDaSerie } from "./tipos";

export const LARGURA = 640;
export const ALTURA = 230;
const ALTURA_UTIL = 214;
export const MINIMO_DE_DIAS = 4;
export const MINIMO_DE_MENSAGENS = 12;

export interface Ponto {
  x: number;
  y: number;
}

const umaCasa = (v: number) => Math.round(v * 10) / 10;

/** The largest value of either line, at least 1 so that an all-zero period still has a scale. */
export function topo(serie: readonly DiaDaSerie[]): number {
  return serie.reduce((maior, dia) => Math.max(maior, dia.enviadas, dia.respostas), 1);
}

export function xDoDia(i: number, dias: number): number {
  return dias > 1 ? (i * LARGURA) / (dias - 1) : 0;
}

export function yDoValor(valor: number, maior: number): number {
  return ALTURA - (valor / maior) * ALTURA_UTIL;
}

export function pontos(valores: readonly number[], maior: number): Ponto[] {
  return valores.map((v, i) => ({ x: xDoDia(i, valores.length), y: yDoValor(v, maior) }));
}

/** A smooth line: each segment's two control points sit halfway across, at its ends' heights. */
export function caminhoSuave(lista: readonly Ponto[]): string {
  if (lista.length === 0) return "";
  const [primeiro, ...resto] = lista;
  let caminho = `M${umaCasa(primeiro.x)},${umaCasa(primeiro.y)}`;
  let anterior = primeiro;
  for (const ponto of resto) {
    const meio = umaCasa((anterior.x + ponto.x) / 2);
    caminho += ` C${meio},${umaCasa(anterior.y)} ${meio},${umaCasa(ponto.y)} ${umaCasa(ponto.x)},${umaCasa(ponto.y)}`;
    anterior = ponto;
  }
  return caminho;
}

export function caminhoDaArea(lista: readonly Ponto[]): string {
  if (lista.length === 0) return "";
  return `${caminhoSuave(lista)} L${LARGURA},${ALTURA} L0,${ALTURA} Z`;
}

/** Days that get a label: the last one, and every k-th day that keeps k days clear of it. */
export function diasRotulados(dias: number): number[] {
  if (dias === 0) return [];
  const k = Math.max(1, Math.ceil(dias / 6));
  const ultimo = dias - 1;
  const rotulados: number[] = [];
  for (let i = 0; i <= ultimo - k; i += k) rotulados.push(i);
  rotulados.push(ultimo);
  return rotulados;
}

/** The first day with the most sent. */
export function diaDeMaisEnviadas(serie: readonly DiaDaSerie[]): number {
  let melhor = 0;
  serie.forEach((dia, i) => {
    if (dia.enviadas > serie[melhor].enviadas) melhor = i;
  });
  return melhor;
}

/** Which day a pointer at this fraction of the width is nearest to. */
export function diaMaisProximo(fracao: number, dias: number): number {
  if (dias <= 1) return 0;
  return Math.min(dias - 1, Math.max(0, Math.round(fracao * (dias - 1))));
}

export function totalDeMensagens(serie: readonly DiaDaSerie[]): number {
  return serie.reduce((soma, dia) => soma + dia.enviadas + dia.respostas, 0);
}

export function temLinha(serie: readonly DiaDaSerie[]): boolean {
  return serie.length >= MINIMO_DE_DIAS && totalDeMensagens(serie) >= MINIMO_DE_MENSAGENS;
}
