import { useCallback, useEffect, useState, type CSSProperties } from "react";
import { useNavigate } from "react-router";
import { useAmbiente } from "../plataforma/ambiente";
import { Bolha, nomeDoContato } from "./Bolha";
import { escalaMinima, tamanhoCelula } from "./campoEspera";
import type { Esperando } from "./tipos";

interface Props {
  esperando: Esperando[];
  /** The last answer's time when the refresh is failing: the clock stops there, and says so. */
  paradoEm?: number;
}

/** How often the waiting field's clock moves: each bubble grows by one visible step then. */
export const PASSO_DO_RELOGIO_MS = 30_000;

function useRelogio(passo: number, parado: boolean): number {
  const [agora, setAgora] = useState(Date.now);
  useEffect(() => {
    if (parado) return;
    setAgora(Date.now());
    const relogio = setInterval(() => setAgora(Date.now()), passo);
    return () => clearInterval(relogio);
  }, [passo, parado]);
  return agora;
}

const hora = (instante: number) => new Date(instante).toLocaleTimeString("pt-BR", { hour: "2-digit", minute: "2-digit" });

export function CampoEspera({ esperando, paradoEm }: Props) {
  const celula = tamanhoCelula(esperando.length);
  const minima = escalaMinima(celula);
  // Nothing moves between two ticks: an idle home screen costs no frames.
  const relogio = useRelogio(PASSO_DO_RELOGIO_MS, paradoEm !== undefined);
  // A list that is not current tells the waits as they were at its answer, not as if live.
  const agora = paradoEm ?? relogio;
  const { fonteAbas } = useAmbiente();
  const navegar = useNavigate();
  const [semAba, setSemAba] = useState<Esperando | null>(null);
  const abrir = useCallback(
    (pessoa: Esperando) => {
      // The number's tab comes forward with that conversation open. A number with no tab here
      // is refused by the host: the seller is told so, never shown whatever number is active.
      fonteAbas.abrirConversa(pessoa.contaId, pessoa.conversaId).then(
        () => {
          setSemAba(null);
          // The strip over the conversation says the number changed.
          navegar("/conversa", { state: { trocaDeNumero: { contaId: pessoa.contaId, conversaId: pessoa.conversaId } } });
        },
        () => setSemAba(pessoa),
      );
    },
    [fonteAbas, navegar],
  );
  const abrirNumero = (pessoa: Esperando) => {
    fonteAbas
      .abrirNumero(pessoa.contaId, pessoa.rotulo)
      .then(() => fonteAbas.abrirConversa(pessoa.contaId, pessoa.conversaId))
      .then(
        () => {
          setSemAba(null);
          navegar("/conversa");
        },
        () => undefined,
      );
  };
  return (
    <section className="cartao campo-espera" aria-labelledby="titulo-espera">
      <h2 id="titulo-espera">Esperando resposta</h2>
      {paradoEm !== undefined && (
        <p className="fraco campo-espera-parado">Lista de {hora(paradoEm)}, sem atualizar: os tempos são daquela hora.</p>
      )}
      {semAba && (
        <div role="alert" className="aviso campo-espera-sem-aba">
          <p>
            O número {semAba.rotulo} não está aberto neste computador: a conversa de {nomeDoContato(semAba)} fica nele.
          </p>
          <button type="button" onClick={() => abrirNumero(semAba)}>
            Abrir {semAba.rotulo} aqui
          </button>
        </div>
      )}
      {esperando.length === 0 ? (
        <p className="fraco">Nenhum cliente esperando. Quando alguém escrever e ninguém responder, aparece aqui.</p>
      ) : (
        <div className="bolhas" style={{ "--celula": `${celula}px` } as CSSProperties}>
          {esperando.map((pessoa) => (
            <Bolha
              key={`${pessoa.contaId}|${pessoa.conversaId}|${pessoa.desde}`}
              pessoa={pessoa}
              minima={minima}
              celula={celula}
              agora={agora}
              aoAbrir={abrir}
            />
          ))}
        </div>
      )}
    </section>
  );
}
