import { useState, type DragEvent } from "react";
import { novaOrdem } from "../novaOrdem";

/**
 * Reordering by drag and drop: the dragged tab and the one under it. A drop sends the new
 * order; the bar moves nothing itself and waits for the host's list.
 */
export function useArrasteDeAbas(ids: readonly string[], aoReordenar: (ordem: string[]) => void) {
  const [arrastada, setArrastada] = useState<string | null>(null);
  const [alvo, setAlvo] = useState<string | null>(null);

  const limpar = () => {
    setArrastada(null);
    setAlvo(null);
  };

  /** What a tab and its controls' layer answer to while something is dragged over them. */
  const alvoDeArraste = (contaId: string) => ({
    onDragOver: (e: DragEvent) => {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = "move";
      setAlvo(contaId);
    },
    onDragLeave: () => setAlvo((atual) => (atual === contaId ? null : atual)),
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      const ordem = novaOrdem(ids, arrastada, contaId);
      limpar();
      if (ordem) aoReordenar(ordem);
    },
  });

  const arrastavel = (contaId: string) => ({
    onDragStart: (e: DragEvent) => {
      if (e.dataTransfer) {
        e.dataTransfer.effectAllowed = "move";
        e.dataTransfer.setData("text/plain", contaId);
      }
      setArrastada(contaId);
    },
    onDragEnd: limpar,
  });

  return { arrastada, alvo, alvoDeArraste, arrastavel };
}
