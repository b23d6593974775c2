import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import { serieMesclada } from "./figuras";
import type { ContaWhatsapp, DiaDaSerie, ItemResumo, ItemSerie, Lista } from "./tipos";

const itensDe = <T,>(resposta: Lista<T> | null | undefined): T[] => resposta?.itens ?? [];
const serieDe = (resposta: Lista<ItemSerie> | null | undefined): DiaDaSerie[] => serieMesclada(itensDe(resposta));

export function useContas() {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.contas(),
    queryFn: () => cliente.get<Lista<ContaWhatsapp>>("/v1/contas-whatsapp"),
    select: itensDe<ContaWhatsapp>,
    refetchInterval: 30_000,
  });
}

export function useResumo(habilitada: boolean) {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.metricasResumo(),
    queryFn: () => cliente.get<Lista<ItemResumo>>("/v1/metricas/resumo"),
    select: itensDe<ItemResumo>,
    enabled: habilitada,
  });
}

export function caminhoDaSerie(contaId: string | null): string {
  return contaId === null ? "/v1/metricas" : `/v1/metricas?contaId=${encodeURIComponent(contaId)}`;
}

/** `manterAnterior`: while another number's series loads, the last one stays on screen. */
export function useSerie(contaId: string | null, habilitada: boolean, { manterAnterior = false } = {}) {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.metricasSerie(contaId),
    queryFn: () => cliente.get<Lista<ItemSerie>>(caminhoDaSerie(contaId)),
    select: serieDe,
    enabled: habilitada,
    placeholderData: manterAnterior ? keepPreviousData : undefined,
  });
}
