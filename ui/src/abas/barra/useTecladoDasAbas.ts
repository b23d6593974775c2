import { useState, type KeyboardEvent } from "react";
import { novaOrdem } from "../novaOrdem";

/** Keys that move the focus along the tab list. */
const NAVEGACAO: Record<string, (atual: number, total: number) => number> = {
  ArrowRight: (atual, total) => (atual + 1) % total,
  ArrowLeft: (atual, total) => (atual - 1 + total) % total,
  Home: () => 0,
  End: (_atual, total) => total - 1,
};

const ehMover = (evento: KeyboardEvent) =>
  evento.ctrlKey && evento.shiftKey && (evento.key === "ArrowLeft" || evento.key === "ArrowRight");

interface Opcoes {
  ids: readonly string[];
  /** The tab that comes first when the focus enters the list (the selected, else the active one). */
  preferida: string | undefined;
  focarAba: (contaId: string) => void;
  abrirMenu: (contaId: string) => void;
  /** A tab moved one place by the keyboard, from position `de`, with the whole new order. */
  moverPorTeclado: (contaId: string, de: number, ordem: string[]) => void;
}

/**
 * The tab list's one tab stop and its keys: the arrows, Home and End move the focus,
 * Control+Shift+arrows move the tab, Shift+F10 (or the menu key) opens its menu.
 */
export function useTecladoDasAbas({ ids, preferida, focarAba, abrirMenu, moverPorTeclado }: Opcoes) {
  // The tab that has the focus while the focus is in the bar; the list's one tab stop follows it.
  const [focada, setFocada] = useState<string | null>(null);
  const parada = (focada !== null && ids.includes(focada) ? focada : undefined) ?? preferida ?? ids[0];

  function teclarNaLista(evento: KeyboardEvent<HTMLElement>) {
    const aqui = (evento.target as HTMLElement).dataset.conta;
    const indice = aqui === undefined ? -1 : ids.indexOf(aqui);
    if (aqui === undefined || indice < 0) return;
    if (ehMover(evento)) {
      evento.preventDefault();
      const vizinha = ids[indice + (evento.key === "ArrowRight" ? 1 : -1)];
      const ordem = vizinha === undefined ? null : novaOrdem(ids, aqui, vizinha);
      if (ordem) moverPorTeclado(aqui, indice, ordem);
      return;
    }
    if ((evento.shiftKey && evento.key === "F10") || evento.key === "ContextMenu") {
      evento.preventDefault();
      abrirMenu(aqui);
      return;
    }
    const passo = NAVEGACAO[evento.key];
    if (!passo || evento.altKey || evento.ctrlKey || evento.metaKey) return;
    evento.preventDefault();
    const destino = ids[passo(indice, ids.length)];
    setFocada(destino);
    focarAba(destino);
  }

  return { parada, focada, setFocada, teclarNaLista };
}
