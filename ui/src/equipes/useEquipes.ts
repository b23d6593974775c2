import { useQuery } from "@tanstack/react-query";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import type { Equipe } from "./tipos";

const itensDe = (resposta: { itens?: Equipe[] } | null | undefined): Equipe[] => resposta?.itens ?? [];

/** The company's teams; the teams card and the users screen read the same entry. */
export function useEquipes(habilitada = true) {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.equipes(),
    queryFn: () => cliente.get<{ itens?: Equipe[] }>("/v1/equipes"),
    select: itensDe,
    enabled: habilitada,
  });
}
