export const ROTULOS_ESTADO: Readonly<Record<string, string>> = {
  conectado: "conectado",
  conectando: "conectando",
  precisa_conectar: "precisa conectar",
  banido: "banido",
};

export const CRITERIOS: Readonly<Record<string, string>> = {
  abordagem: "Abordagem",
  escuta: "Escuta",
  clareza: "Clareza",
  objecoes: "Objeções",
  conducao: "Condução",
  respeito: "Respeito",
};

export const rotuloEstado = (estado: string) => (Object.hasOwn(ROTULOS_ESTADO, estado) ? ROTULOS_ESTADO[estado] : estado);
export const rotuloCriterio = (criterio: string) => (Object.hasOwn(CRITERIOS, criterio) ? CRITERIOS[criterio] : criterio);

export type Faixa = "sem" | "baixa" | "media" | "boa";

/** Score bands: under 5 is low, under 7 middling, the rest good. */
export function faixaDaNota(nota: number | null | undefined): Faixa {
  if (nota === null || nota === undefined || Number.isNaN(nota)) return "sem";
  if (nota < 5) return "baixa";
  if (nota < 7) return "media";
  return "boa";
}
