import type { ReactNode } from "react";
import { Icone } from "../icones/Icone";
import type { NomeIcone } from "../icones/desenhos";

export type Sentido = "sobe" | "desce";

interface Props {
  titulo: string;
  icone: NomeIcone;
  valor: ReactNode;
  /** Percent change, when known and loaded. */
  variacao?: number | null;
  /** Which direction is good news for this figure. */
  bom?: Sentido;
  detalhe?: ReactNode;
}

export function CartaoMetrica({ titulo, icone, valor, variacao = null, bom = "sobe", detalhe }: Props) {
  const sobe = variacao !== null && variacao > 0;
  const boaNoticia = variacao !== null && (sobe ? bom === "sobe" : bom === "desce");
  return (
    <section className="cartao cartao-metrica">
      <div className="metrica-cabeca">
        <h2>
          <Icone nome={icone} />
          {titulo}
        </h2>
        {variacao !== null && (
          <span
            className={boaNoticia ? "metrica-selo bom" : "metrica-selo ruim"}
            title="comparado com a primeira metade do período"
          >
            <Icone nome={sobe ? "seta-cima" : "seta-baixo"} tamanho={12} />
            {Math.round(Math.abs(variacao))}%
          </span>
        )}
      </div>
      <p className="metrica-valor">{valor}</p>
      {detalhe && <p className="fraco metrica-detalhe">{detalhe}</p>}
    </section>
  );
}
