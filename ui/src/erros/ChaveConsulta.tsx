import type { UseQueryResult } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { CaixaErro } from "./CaixaErro";
import { Carregando } from "./Carregando";

interface Props<T> {
  consulta: UseQueryResult<T>;
  children: (dados: T) => ReactNode;
  vazioQuando?: (dados: T) => boolean;
  vazio?: ReactNode;
  o?: string;
}

/**
 * Loading, error, empty or content: the four faces of every data query on screen. A reload
 * that fails after an earlier answer keeps that answer on screen, with the error above it.
 */
export function ChaveConsulta<T>({ consulta, children, vazioQuando, vazio, o }: Props<T>) {
  if (consulta.isPending) return <Carregando o={o} />;
  const falha = consulta.isError && (
    <CaixaErro erro={consulta.error} aoTentarDeNovo={() => void consulta.refetch()} tentando={consulta.isFetching} />
  );
  if (consulta.data === undefined) return <>{falha}</>;
  const dados = consulta.data;
  return (
    <>
      {falha}
      {vazio !== undefined && vazioQuando?.(dados) ? vazio : children(dados)}
    </>
  );
}
