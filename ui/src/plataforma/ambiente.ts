import { createContext, useContext } from "react";
import { criarFonteDemonstracao } from "../abas/fonteDemonstracao";
import { criarFonteHost } from "../abas/fonteHost";
import type { FonteAbas } from "../abas/tipos";
import type { PonteHost } from "./ponteHost";

/** What the page learned about its host at start, fixed for the page's lifetime. */
export interface Ambiente {
  ponte: PonteHost | null;
  fonteAbas: FonteAbas;
}

export function criarAmbiente(ponte: PonteHost | null): Ambiente {
  return { ponte, fonteAbas: ponte ? criarFonteHost(ponte) : criarFonteDemonstracao() };
}

export const ContextoAmbiente = createContext<Ambiente | null>(null);

export function useAmbiente(): Ambiente {
  const ambiente = useContext(ContextoAmbiente);
  if (!ambiente) throw new Error("useAmbiente fora do ContextoAmbiente");
  return ambiente;
}
