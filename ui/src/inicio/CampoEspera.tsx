import type { CSSProperties } from "react";
import { Bolha } from "./Bolha";
import { escalaMinima, tamanhoCelula } from "./campoEspera";
import type { Esperando } from "./tipos";

interface Props {
  esperando: Esperando[];
}

export function CampoEspera({ esperando }: Props) {
  const celula = tamanhoCelula(esperando.length);
  const minima = escalaMinima(celula);
  // Read once per refresh: the bubbles' sizes and times move on by themselves in between.
  const agora = Date.now();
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
              agora={agora}
            />
          ))}
        </div>
      )}
    </section>
  );
}
