import { useQuery } from "@tanstack/react-query";
import { useAcao, type Retornos } from "../api/useAcao";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import type { EntradaBlacklist, RespostaAdicao } from "./tipos";

export const LIMITE_DA_LISTA = 200;

const SEM_ADICAO: RespostaAdicao = { registrados: 0, jaExistiam: 0, invalidos: [] };

export interface Remocao {
  entrada: EntradaBlacklist;
  justificativa: string;
}

export interface ResultadoConsulta {
  numero: string;
  emOptout: boolean;
}

export function useBlacklist() {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.optout(),
    queryFn: () => cliente.get<{ itens?: EntradaBlacklist[] }>(`/v1/optout?limite=${LIMITE_DA_LISTA}`),
    select: (resposta) => resposta?.itens ?? [],
  });
}

export function useAdicaoBlacklist(retornos: Retornos<string[], RespostaAdicao>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: async (numeros: string[]) =>
        (await cliente.post<RespostaAdicao>("/v1/optout", { numeros, motivo: "manual" })) ?? SEM_ADICAO,
      invalidar: () => [chaves.optout()],
    },
    retornos,
  );
}

export function useRemocaoBlacklist(retornos: Retornos<Remocao, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: ({ entrada, justificativa }: Remocao) =>
        cliente.excluir(`/v1/optout/${encodeURIComponent(entrada.id)}`, justificativa ? { justificativa } : {}),
      invalidar: () => [chaves.optout()],
    },
    retornos,
  );
}

export function useConsultaBlacklist(retornos: Retornos<string, ResultadoConsulta>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: async (numero: string): Promise<ResultadoConsulta> => {
        const resposta = await cliente.post<{ emOptout: boolean }>("/v1/optout/verificar", { numero });
        return { numero, emOptout: resposta?.emOptout === true };
      },
    },
    retornos,
  );
}
