import { useRef } from "react";
import type { Aba } from "../../plataforma/abas";

/**
 * "Número N" of each tab without a name: given when the tab first shows up (the smallest
 * number no open tab holds) and kept while it stays open, wherever it is moved.
 */
export function numerar(anteriores: ReadonlyMap<string, number>, abas: readonly Aba[]): Map<string, number> {
  const numeros = new Map<string, number>();
  // The host's number comes first; the page numbers only tabs of a host that gives none.
  for (const aba of abas) {
    const numero = aba.numeroDeAbertura ?? anteriores.get(aba.contaId);
    if (numero !== undefined) numeros.set(aba.contaId, numero);
  }
  const usados = new Set(numeros.values());
  let proximo = 1;
  for (const aba of abas) {
    if (numeros.has(aba.contaId)) continue;
    while (usados.has(proximo)) proximo++;
    numeros.set(aba.contaId, proximo);
    usados.add(proximo);
  }
  return numeros;
}

export function useNumerosDeAbertura(abas: readonly Aba[]): ReadonlyMap<string, number> {
  const memoria = useRef<{ abas: readonly Aba[]; numeros: Map<string, number> }>({ abas: [], numeros: new Map() });
  if (memoria.current.abas !== abas) memoria.current = { abas, numeros: numerar(memoria.current.numeros, abas) };
  return memoria.current.numeros;
}
