import { createContext, useContext } from "react";
import type { Sessao } from "./tipos";

export const ContextoSessao = createContext<Sessao | null>(null);

export function useSessao(): Sessao {
  const sessao = useContext(ContextoSessao);
  if (!sessao) throw new Error("useSessao fora do ProvedorSessao");
  return sessao;
}
