import { useQuery } from "@tanstack/react-query";
import { lazy, Suspense } from "react";
import { chaves } from "../consultas/chaves";
import { Carregando } from "../erros/Carregando";
import { useSessao } from "../sessao/contexto";
import type { RespostaInicio } from "./tipos";
import { VisaoPessoal } from "./VisaoPessoal";
import { AvisosOperacao } from "./AvisosOperacao";
import "./inicio.css";

// A seller's start never draws the company's dashboard: it loads only for who gets it.
const VisaoEmpresa = lazy(() => import("../painel").then((m) => ({ default: m.VisaoEmpresa })));

function Empresa() {
  return (
    <Suspense fallback={<Carregando o="o início" />}>
      <VisaoEmpresa avisos={<AvisosOperacao />} />
    </Suspense>
  );
}

/**
 * The backend chooses the view; a home that cannot be read falls back to the company's. A
 * failed refresh keeps the last answer on screen, as the session does with its own.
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
  if (!inicio.data || inicio.data.visao === "geral") return <Empresa />;
  return <VisaoPessoal inicio={inicio.data} />;
}
