import { useEffect, useState } from "react";
import { estiloDaCor } from "./cores";
import type { Aba } from "../plataforma/abas";
import "./faixa-enviando.css";

/** How long "Agora em …" and the text size stay on the strip. */
export const MOMENTO_MS = 4000;

interface Props {
  ativa: Aba;
  /** How the active tab is called (its nickname, number or position). */
  nome: string;
  /** The host or a bubble moved the seller to this number by itself: a new value says so. */
  trocaDeNumero?: unknown;
  /** The last text size set by the keys: {contaId, zoom} and a new object for each change. */
  zoom?: { contaId: string; zoom: number } | null;
}

function numeroLegivel(numero: string | undefined): string | null {
  return numero ? numero.replace(/^\+55(\d{2})(\d{4,5})(\d{4})$/, "+55 $1 $2-$3") : null;
}

/**
 * Over the conversation, in the number's colour: whose WhatsApp the seller is typing into, so a
 * customer is never answered from the wrong number. The account view lies below it, never over it.
 */
export function FaixaEnviandoComo({ ativa, nome, trocaDeNumero, zoom }: Props) {
  const [momento, setMomento] = useState<string | null>(null);

  useEffect(() => {
    if (!trocaDeNumero) return;
    setMomento(`Agora em ${nome}`);
    const t = setTimeout(() => setMomento(null), MOMENTO_MS);
    return () => clearTimeout(t);
    // Only a new switch says it again; the name changing meanwhile does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [trocaDeNumero]);

  useEffect(() => {
    if (!zoom || zoom.contaId !== ativa.contaId) return;
    setMomento(`Texto de ${nome} em ${zoom.zoom} %`);
    const t = setTimeout(() => setMomento(null), MOMENTO_MS);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [zoom]);

  const numero = numeroLegivel(ativa.numero);
  const enviando = numero && numero !== nome ? `Enviando como ${nome} · ${numero}` : `Enviando como ${nome}`;
  return (
    <div className="faixa-enviando" style={estiloDaCor(ativa.cor)} data-conta={ativa.contaId}>
      <span className="faixa-enviando-texto">{enviando}</span>
      <span className="faixa-enviando-momento" role="status">
        {momento}
      </span>
    </div>
  );
}
