import type { CSSProperties } from "react";

/**
 * A number's colour. One mid-tone value serves both themes: it stands out (3:1 at least) on
 * every surface a tab or the strip lies on, light or dark, and its own text (`tinta`) reads on
 * it at 4.5:1. The host names them by index, in this order, and marks the tray's lines and the
 * notifications' titles with a disc of the same hue.
 */
export interface CorDoNumero {
  nome: string;
  fundo: string;
  tinta: string;
}

export const CORES: readonly CorDoNumero[] = [
  { nome: "Vermelho", fundo: "#d92d3f", tinta: "#ffffff" },
  { nome: "Laranja", fundo: "#cf6a00", tinta: "#121318" },
  { nome: "Amarelo", fundo: "#a87e00", tinta: "#121318" },
  { nome: "Verde", fundo: "#1d8549", tinta: "#ffffff" },
  { nome: "Azul", fundo: "#2f6fd6", tinta: "#ffffff" },
  { nome: "Roxo", fundo: "#8c52cc", tinta: "#ffffff" },
  { nome: "Marrom", fundo: "#93633c", tinta: "#ffffff" },
  { nome: "Grafite", fundo: "#6b7280", tinta: "#ffffff" },
];

/** The tab's colour; one the host has not given yet (an older host) is the first. */
export function corDe(cor: number | undefined): CorDoNumero {
  return CORES[Number.isInteger(cor) && cor! >= 0 ? cor! % CORES.length : 0];
}

/** The custom properties that colour a tab, its badge and the strip. */
export function estiloDaCor(cor: number | undefined): CSSProperties {
  const c = corDe(cor);
  return { "--cor-numero": c.fundo, "--sobre-cor-numero": c.tinta } as CSSProperties;
}
