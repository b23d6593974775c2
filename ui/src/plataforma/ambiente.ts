import { createContext, useContext } from "react";
import type { FonteAbas } from "./abas";
import type { PonteHost } from "./ponteHost";

/** What the page learned about its host at start, fixed for the page's lifetime. */
export interface Ambiente {
  ponte: PonteHost | null;
  fonteAbas: FonteAbas;
}

export const ContextoAmbiente = createContext<Ambiente | null>(null);

export function useAmbiente(): Ambiente {
  const ambiente = useContext(ContextoAmbiente);
  if (!ambiente) throw new Error("useAmbiente fora do ContextoAmbiente");
  return ambiente;
}
