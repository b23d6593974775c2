import { memo, type MouseEvent } from "react";
import { Link } from "react-router";
import { tempoDesde } from "../formato/formato";
import { escalaDaBolha, segundosDesde, TETO_ESPERA_S } from "./campoEspera";
import { FotoContato } from "./FotoContato";
import type { Esperando } from "./tipos";

export function nomeDoContato(pessoa: Esperando): string {
  return pessoa.nome?.trim() || pessoa.numeroE164?.trim() || "Contato";
}

interface Props {
  pessoa: Esperando;
  minima: number;
  /** The cell's side in px: the circle's size moves in whole pixels of it. */
  celula: number;
  /** The field's clock, moved on every 30 s: the bubble grows by one visible step then. */
  agora: number;
  /** Opens the number's tab, with this conversation, in the conversation area. */
  aoAbrir: (pessoa: Esperando) => void;
}

/**
 * One waiting contact. Its size and time are drawn from the field's clock and change only
 * when that clock moves (every 30 s), so an idle home screen repaints nothing in between.
 */
export const Bolha = memo(function Bolha({ pessoa, minima, celula, agora, aoAbrir }: Props) {
  const segundos = segundosDesde(pessoa.desde, agora);
  // A step that moves the circle by less than a pixel leaves it as it is: nothing to repaint.
  const escala = Math.round(escalaDaBolha(segundos, minima) * celula) / celula;
  const nome = nomeDoContato(pessoa);
  const longa = segundos >= TETO_ESPERA_S;

  function abrir(evento: MouseEvent) {
    evento.preventDefault();
    aoAbrir(pessoa);
  }

  return (
    <Link to="/conversa" onClick={abrir} className={longa ? "bolha longa" : "bolha"} title={`${nome} · ${pessoa.rotulo}`}>
      {/* Only the circle grows: the name and the time stay readable at every size. */}
      <span className="bolha-lugar">
        <span className="bolha-corpo" style={{ transform: `scale(${escala})` }}>
          <FotoContato contaId={pessoa.contaId} conversaId={pessoa.conversaId} nome={nome} />
        </span>
      </span>
      <span className="bolha-nome">{nome}</span>
      <span className="bolha-tempo">{tempoDesde(pessoa.desde, agora)}</span>
    </Link>
  );
});
