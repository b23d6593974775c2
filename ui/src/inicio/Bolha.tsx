import { memo, useLayoutEffect, useRef } from "react";
import { Link } from "react-router";
import { tempoDesde } from "../formato/formato";
import { escalaDaBolha, segundosDesde, TETO_ESPERA_S } from "./campoEspera";
import { FotoContato } from "./FotoContato";
import type { Esperando } from "./tipos";

const SEM_MOVIMENTO = "(prefers-reduced-motion: reduce)";

function semMovimento(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(SEM_MOVIMENTO).matches;
}

export function nomeDoContato(pessoa: Esperando): string {
  return pessoa.nome?.trim() || pessoa.numeroE164?.trim() || "Contato";
}

export function enderecoDaConversa(pessoa: Esperando): string {
  return `/conversas?canal=${encodeURIComponent(pessoa.contaId)}&conversa=${encodeURIComponent(pessoa.conversaId)}`;
}

interface Props {
  pessoa: Esperando;
  minima: number;
  agora: number;
}

/**
 * One waiting contact. Between the 30-second refreshes the bubble keeps growing on the
 * compositor: one linear two-hour scale animation, started as far in as the wait already is.
 */
export const Bolha = memo(function Bolha({ pessoa, minima, agora }: Props) {
  const corpo = useRef<HTMLSpanElement>(null);
  const segundos = segundosDesde(pessoa.desde, agora);
  const nome = nomeDoContato(pessoa);
  const longa = segundos >= TETO_ESPERA_S;

  useLayoutEffect(() => {
    const elemento = corpo.current;
    if (!elemento || typeof elemento.animate !== "function" || semMovimento()) return;
    const jaEsperou = segundosDesde(pessoa.desde);
    const animacao = elemento.animate([{ transform: `scale(${minima})` }, { transform: "scale(1)" }], {
      duration: TETO_ESPERA_S * 1000,
      delay: -jaEsperou * 1000,
      easing: "linear",
      fill: "forwards",
    });
    return () => animacao.cancel();
  }, [pessoa.desde, minima]);

  return (
    <Link
      to={enderecoDaConversa(pessoa)}
      className={longa ? "bolha longa" : "bolha"}
      title={`${nome} · ${pessoa.rotulo}`}
    >
      {/* Only the circle grows: the name and the time stay readable at every size. */}
      <span className="bolha-lugar">
        <span ref={corpo} className="bolha-corpo" style={{ transform: `scale(${escalaDaBolha(segundos, minima)})` }}>
          <FotoContato contaId={pessoa.contaId} conversaId={pessoa.conversaId} nome={nome} />
        </span>
      </span>
      <span className="bolha-nome">{nome}</span>
      <span className="bolha-tempo">{tempoDesde(pessoa.desde, agora)}</span>
    </Link>
  );
});
