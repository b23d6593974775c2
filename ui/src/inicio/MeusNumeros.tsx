import { Link } from "react-router";
import { useSessao } from "../sessao/contexto";
import { Etiqueta } from "../tema/Etiqueta";
import { rotuloEstado } from "./rotulos";
import type { NumeroDoVendedor } from "./tipos";

interface Props {
  numeros: NumeroDoVendedor[];
  semLeitura: string[];
}

export function MeusNumeros({ numeros, semLeitura }: Props) {
  const { pode } = useSessao();
  const podeConectar = pode("contas:conectar");
  return (
    <section className="cartao meus-numeros" aria-labelledby="titulo-meus-numeros">
      <div className="cartao-cabeca">
        <h2 id="titulo-meus-numeros">Meus números</h2>
        <Link to="/contas">Ver números</Link>
      </div>
      {numeros.length === 0 ? (
        <p className="fraco">
          Nenhum número seu ainda. <Link to="/contas">Conecte o primeiro</Link>
        </p>
      ) : (
        <ul className="lista-numeros">
          {numeros.map((numero) => {
            const conectado = numero.estado === "conectado";
            const acao = numero.estado === "precisa_conectar" && podeConectar ? "Conectar" : "Ver";
            return (
              <li key={numero.id}>
                <span className={`ponto-estado estado-${numero.estado}`} aria-hidden="true" />
                <span className="numero-textos">
                  <strong>{numero.rotulo}</strong>
                  <span className="fraco">
                    {numero.numeroE164 || "sem número ainda"}
                    {conectado && semLeitura.includes(numero.id) ? " · sem leitura agora" : ""}
                  </span>
                </span>
                <Etiqueta valor={numero.estado}>{rotuloEstado(numero.estado)}</Etiqueta>
                {!conectado && (
                  <Link
                    to={`/contas/${encodeURIComponent(numero.id)}`}
                    className="botao"
                    aria-label={`${acao} ${numero.rotulo}`}
                  >
                    {acao}
                  </Link>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
