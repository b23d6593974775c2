import { useQuery } from "@tanstack/react-query";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";

/** Asked once and kept until a logout clears the cache: no refresh, no retry. */
export function useRecuperacaoLigada(): boolean {
  const { cliente } = useSessao();
  const consulta = useQuery({
    queryKey: chaves.recuperacao(),
    queryFn: () => cliente.get<{ ligada?: unknown } | null>("/v1/auth/recuperar"),
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
    retryOnMount: false,
    refetchOnMount: false,
    refetchOnReconnect: false,
  });
  return consulta.data?.ligada === true;
}
