import { useState, type FormEvent } from "react";
import { Etiqueta } from "../tema/Etiqueta";
import { useConsultaBlacklist } from "./api";

interface Props {
  aoFalhar: (erro: unknown) => void;
  aoAcertar: () => void;
}

export function CartaoConsulta({ aoFalhar, aoAcertar }: Props) {
  const [numero, setNumero] = useState("");
  const consulta = useConsultaBlacklist({ aoConcluir: aoAcertar, aoFalhar });
  const consultando = consulta.isPending;
  const resultado = consulta.data;

  function consultar(evento: FormEvent) {
    evento.preventDefault();
    consulta.disparar(numero);
  }

  return (
    <section className="cartao" aria-labelledby="titulo-consulta">
      <h2 id="titulo-consulta">Consultar um número</h2>
      <form className="linha-formulario" onSubmit={consultar}>
        <label className="campo-linha">
          <span className="rotulo-campo">Número</span>
          <input
            value={numero}
            onChange={(e) => setNumero(e.target.value)}
            placeholder="(11) 98888-7777"
            maxLength={40}
            required
            inputMode="tel"
          />
        </label>
        <button type="submit" disabled={consultando}>
          Consultar
        </button>
      </form>
      {resultado && (
        <p className="resultado-consulta" role="status">
          <strong>{resultado.numero}</strong>{" "}
          {resultado.emOptout ? (
            <Etiqueta valor="bloqueado">está na blacklist e não recebe envios</Etiqueta>
          ) : (
            <Etiqueta valor="ativo">pode receber envios</Etiqueta>
          )}
        </p>
      )}
    </section>
  );
}
