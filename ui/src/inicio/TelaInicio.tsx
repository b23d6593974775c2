import { useQuery } from "@tanstack/react-query";
import { lazy, Suspense, type ReactNode } from "react";
import { chaves } from "../consultas/chaves";
import { CaixaErro } from "../erros/CaixaErro";
import { Carregando } from "../erros/Carregando";
import { useSessao } from "../sessao/contexto";
import type { RespostaInicio } from "./tipos";
import { VisaoPessoal } from "./VisaoPessoal";
import { AvisosOperacao } from "./AvisosOperacao";
import "./inicio.css";

// A seller's start never draws the company's dashboard: it loads only for who gets it.
const VisaoEmpresa = lazy(() => import("../painel").then((m) => ({ default: m.VisaoEmpresa })));

function Empresa({ falha }: { falha?: ReactNode }) {
  return (
    <Suspense fallback={<Carregando o="o início" />}>
      <VisaoEmpresa
        avisos={
          <>
            <AvisosOperacao />
            {falha}
          </>
        }
      />
    </Suspense>
  );
}

/**
 * The backend chooses the view. A home that never answered shows its failure with a retry; a
 * failed refresh keeps the last answer on screen beside the error.
 */
export function TelaInicio() {
  const { cliente } = useSessao();
  const inicio = useQuery({
    queryKey: chaves.inicio(),
    queryFn: () => cliente.get<RespostaInicio>("/v1/inicio"),
    refetchInterval: 30_000,
    retry: false,
  });
  if (inicio.isPending) return <Carregando o="o início" />;
  const tentarDeNovo = () => void inicio.refetch();
  const caixa = inicio.isError && (
    <CaixaErro erro={inicio.error} aoTentarDeNovo={tentarDeNovo} tentando={inicio.isFetching} />
  );
  // A first answer that never came: the failure, not a greeting over nothing.
  if (inicio.data === undefined)
    return (
      <div className="visao-pessoal">
        <h1 className="so-leitor">Início</h1>
        <AvisosOperacao />
        {caixa}
      </div>
    );
  if (!inicio.data || inicio.data.visao === "geral") return <Empresa falha={caixa || undefined} />;
  // A refresh that failed keeps the last answer beside the error, marked as not current.
  return <VisaoPessoal inicio={inicio.data} falha={caixa || undefined} paradoEm={inicio.isError ? inicio.dataUpdatedAt : undefined} />;
}
