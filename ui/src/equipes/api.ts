import { useQuery } from "@tanstack/react-query";
import { useAcao, type Retornos } from "../api/useAcao";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import type { Equipe } from "./tipos";

export type { Equipe } from "./tipos";

const itensDe = (resposta: { itens?: Equipe[] } | null | undefined): Equipe[] => resposta?.itens ?? [];
const caminhoDaEquipe = (equipe: Equipe) => `/v1/equipes/${encodeURIComponent(equipe.id)}`;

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

export function useCriacaoEquipe(retornos: Retornos<string, unknown>) {
  const { cliente } = useSessao();
  return useAcao({ enviar: (nome: string) => cliente.post("/v1/equipes", { nome }), invalidar: () => [chaves.equipes()] }, retornos);
}

export function useRenomeacaoEquipe(retornos: Retornos<{ equipe: Equipe; nome: string }, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: ({ equipe, nome }: { equipe: Equipe; nome: string }) => cliente.patch(caminhoDaEquipe(equipe), { nome }),
      invalidar: () => [chaves.equipes()],
    },
    retornos,
  );
}

export function useArquivamentoEquipe(retornos: Retornos<Equipe, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    { enviar: (equipe: Equipe) => cliente.excluir(caminhoDaEquipe(equipe)), invalidar: () => [chaves.equipes()] },
    retornos,
  );
}
