import { useEffect, useRef, useState, type RefObject } from "react";
import type { Aba } from "../../plataforma/abas";

/**
 * What the bar does with every new list from the host: a tab moved by the keyboard gets the
 * focus in its new place and is announced ("{nome} na posição {n} de {total}."); when the
 * focused tab went away, the focus goes to the tab that took its place, or to "+".
 */
export function useAnunciosDasAbas(
  abas: Aba[],
  nomeDe: (aba: Aba) => string,
  focarAba: (contaId: string) => void,
  mais: RefObject<HTMLElement | null>,
) {
  const [anuncio, setAnuncio] = useState("");
  const movida = useRef<{ contaId: string; de: number } | null>(null);
  // The last tab that had the focus, kept after the focus left, to find a neighbour when it closes.
  const ultimaFocada = useRef<string | null>(null);
  const anterior = useRef<Aba[]>(abas);

  useEffect(() => {
    const antes = anterior.current;
    anterior.current = abas;
    const pedido = movida.current;
    if (pedido) {
      const agora = abas.findIndex((aba) => aba.contaId === pedido.contaId);
      if (agora >= 0 && agora !== pedido.de) {
        movida.current = null;
        setAnuncio(`${nomeDe(abas[agora])} na posição ${agora + 1} de ${abas.length}.`);
        focarAba(pedido.contaId);
      }
    }
    const foco = document.activeElement;
    const perdida = ultimaFocada.current;
    if (perdida !== null && !abas.some((aba) => aba.contaId === perdida) && (foco === null || foco === document.body)) {
      ultimaFocada.current = null;
      const eraEm = antes.findIndex((aba) => aba.contaId === perdida);
      const vizinha = abas[Math.min(Math.max(eraEm, 0), abas.length - 1)];
      if (vizinha) focarAba(vizinha.contaId);
      else mais.current?.focus();
    }
    // Only a new list matters here; the rest is read as it stands then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [abas]);

  return {
    anuncio,
    /** Waits for the host's list that shows this tab moved from `de`. */
    esperarMovida: (contaId: string, de: number) => {
      movida.current = { contaId, de };
    },
    focou: (contaId: string) => {
      ultimaFocada.current = contaId;
    },
  };
}
