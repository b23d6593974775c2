import { useQuery } from "@tanstack/react-query";
import { Link } from "react-router";
import { chaves } from "../consultas/chaves";
import { Icone } from "../icones/Icone";
import { useSessao } from "../sessao/contexto";
import type { AvisoOperacao } from "./tipos";

function Conteudo({ aviso }: { aviso: AvisoOperacao }) {
  return (
    <>
      <Icone nome="alerta" className="aviso-operacao-sinal" />
      <span className="aviso-operacao-texto">
        <strong>{aviso.titulo}</strong> {aviso.texto}
      </span>
    </>
  );
}

/** What the backend's operators want everybody to know now; nothing at all when all is well. */
export function AvisosOperacao() {
  const { cliente } = useSessao();
  const consulta = useQuery({
    queryKey: chaves.avisosOperacao(),
    queryFn: () => cliente.get<{ itens?: AvisoOperacao[] }>("/v1/avisos-operacao"),
    refetchInterval: 60_000,
  });
  const avisos = consulta.data?.itens ?? [];
  if (avisos.length === 0) return null;
  return (
    <section className="avisos-operacao" aria-label="O que precisa de atenção">
      {/* One alert per notice, so that each is announced when it appears. */}
      {avisos.map((aviso) => (
        <div key={aviso.chave} role="alert">
          {aviso.acao ? (
            <Link to={aviso.acao.para} title={aviso.acao.texto} className="aviso aviso-operacao">
              <Conteudo aviso={aviso} />
              <Icone nome="seta" className="aviso-operacao-seta" />
            </Link>
          ) : (
            <div className="aviso aviso-operacao">
              <Conteudo aviso={aviso} />
            </div>
          )}
        </div>
      ))}
    </section>
  );
}
