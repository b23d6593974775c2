import { useCallback, useEffect, useState, type CSSProperties } from "react";
import { useNavigate } from "react-router";
import { useAmbiente } from "../plataforma/ambiente";
import { Bolha } from "./Bolha";
import { escalaMinima, tamanhoCelula } from "./campoEspera";
import type { Esperando } from "./tipos";

interface Props {
  esperando: Esperando[];
}

/** How often the waiting field's clock moves: each bubble grows by one visible step then. */
export const PASSO_DO_RELOGIO_MS = 30_000;

function useRelogio(passo: number): number {
  const [agora, setAgora] = useState(Date.now);
  useEffect(() => {
    const relogio = setInterval(() => setAgora(Date.now()), passo);
    return () => clearInterval(relogio);
  }, [passo]);
  return agora;
}

export function CampoEspera({ esperando }: Props) {
  const celula = tamanhoCelula(esperando.length);
  const minima = escalaMinima(celula);
  // Nothing moves between two ticks: an idle home screen costs no frames.
  const agora = useRelogio(PASSO_DO_RELOGIO_MS);
  const { fonteAbas } = useAmbiente();
  const navegar = useNavigate();
  const abrir = useCallback(
    (pessoa: Esperando) => {
      // The number's tab comes forward in the conversation area with that conversation open; the
      // host refuses an id it has no tab for, and the area then shows what it shows.
      void fonteAbas.abrirConversa(pessoa.contaId, pessoa.conversaId).catch(() => undefined);
      navegar("/conversa");
    },
    [fonteAbas, navegar],
  );
  return (
    <section className="cartao campo-espera" aria-labelledby="titulo-espera">
      <h2 id="titulo-espera">Esperando resposta</h2>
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
