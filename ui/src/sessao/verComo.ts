import { createContext, useContext } from "react";

export interface VerComo {
  /** Whom the panel is being seen as, or null in one's own panel. */
  vendo: { nome: string } | null;
  /** A switch into or out of the view is under way. */
  trocando: boolean;
  /** Opens the panel as that person sees it; rejects with the backend's error. */
  entrar(pessoa: { id: string; nome: string }): Promise<void>;
  /** Back to one's own panel. */
  sair(): Promise<void>;
}

export const ContextoVerComo = createContext<VerComo | null>(null);

export function useVerComo(): VerComo {
  const valor = useContext(ContextoVerComo);
  if (!valor) throw new Error("useVerComo fora do ProvedorVerComo");
  return valor;
}
