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

/** Loading, error, empty or content: the four faces of every data query on screen. */
export function ChaveConsulta<T>({ consulta, children, vazioQuando, vazio, o }: Props<T>) {
  if (consulta.isPending) return <Carregando o={o} />;
  if (consulta.isError) return <CaixaErro erro={consulta.error} aoTentarDeNovo={() => void consulta.refetch()} />;
  if (vazio !== undefined && vazioQuando?.(consulta.data)) return <>{vazio}</>;
  return <>{children(consulta.data)}</>;
}
