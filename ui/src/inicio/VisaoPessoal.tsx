import type { ReactNode } from "react";
import { Link } from "react-router";
import { numero } from "../formato/formato";
import { Icone } from "../icones/Icone";
import { AvisosOperacao } from "./AvisosOperacao";
import { CampoEspera } from "./CampoEspera";
import { CartaoNota } from "./CartaoNota";
import { MeusNumeros } from "./MeusNumeros";
import type { RespostaInicio } from "./tipos";

function precisamDeVoce(quantos: number): string {
  return quantos === 1 ? `${numero(quantos)} número precisa de você` : `${numero(quantos)} números precisam de você`;
}

/** The seller's day: who waits for an answer, the score, and the seller's own numbers. */
/** `paradoEm`: the answer's time, while the refresh fails and this is no longer current. */
export function VisaoPessoal({ inicio, paradoEm, falha }: { inicio: RespostaInicio; paradoEm?: number; falha?: ReactNode }) {
  const numeros = inicio.numeros ?? [];
  const precisam = numeros.filter((n) => n.precisaDeAlguem).length;
  return (
    <div className="visao-pessoal">
      <h1 className="so-leitor">Início</h1>
      <AvisosOperacao />
      {falha}
      {precisam > 0 && (
        <p className="aviso linha-atencao">
          <Icone nome="alerta" className="linha-atencao-sinal" />
          <span>{precisamDeVoce(precisam)}</span>
          <Link to="/contas">
            Ver números <Icone nome="seta" tamanho={12} />
          </Link>
        </p>
      )}
      <CampoEspera esperando={inicio.esperando ?? []} paradoEm={paradoEm} />
      <div className="inicio-colunas">
        {inicio.minhaNota && <CartaoNota nota={inicio.minhaNota} />}
        {inicio.visao === "meu_dia" && <MeusNumeros numeros={numeros} semLeitura={inicio.semLeitura ?? []} />}
      </div>
    </div>
  );
}
