import type { Aba } from "../plataforma/abas";

/** The nickname the seller gave, or "" when the tab still carries its account id. */
export function apelidoProprio(aba: Aba): string {
  const apelido = aba.apelido.trim();
  return apelido === "" || aba.apelido === aba.contaId ? "" : aba.apelido;
}

/** "+55 11 98765-4321" for a Brazilian mobile or landline; other numbers as "+" and digits. */
export function formatarNumero(numero: string): string {
  const digitos = numero.replace(/\D/g, "");
  if (!digitos.startsWith("55") || (digitos.length !== 12 && digitos.length !== 13)) return `+${digitos}`;
  const assinante = digitos.slice(4);
  const corte = assinante.length - 4;
  return `+55 ${digitos.slice(2, 4)} ${assinante.slice(0, corte)}-${assinante.slice(corte)}`;
}

/**
 * How a tab is called: the seller's nickname; without one, the number once its page knows
 * it; before that "Número N" (its position, from 1). Never the raw account id.
 */
export function nomeDaAba(aba: Aba, posicao: number): string {
  const proprio = apelidoProprio(aba);
  if (proprio) return proprio;
  if (aba.numero && /\d/.test(aba.numero)) return formatarNumero(aba.numero);
  return `Número ${posicao}`;
}
