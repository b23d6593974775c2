/** From two hours on, a wait is as big (and as urgent) as it gets. */
export const TETO_ESPERA_S = 7200;
const CELULA_CHEIA = 148;
const CELULA_MINIMA = 64;
const ATE_CHEIA = 8;

/** Cell side in px: full up to 8 people, then shrinking with the square root, never below 64. */
export function tamanhoCelula(pessoas: number): number {
  if (pessoas <= ATE_CHEIA) return CELULA_CHEIA;
  return Math.max(CELULA_MINIMA, Math.ceil(CELULA_CHEIA * Math.sqrt(ATE_CHEIA / pessoas)));
}

/** A fresh wait starts this small, relative to its cell. */
export function escalaMinima(celula: number): number {
  return Math.min(0.42, 48 / celula);
}

export function escalaDaBolha(segundos: number, minima: number): number {
  return minima + (1 - minima) * Math.min(1, Math.max(0, segundos) / TETO_ESPERA_S);
}

export function segundosDesde(desde: string, agora: number = Date.now()): number {
  const inicio = Date.parse(desde);
  return Number.isNaN(inicio) ? 0 : Math.max(0, (agora - inicio) / 1000);
}
