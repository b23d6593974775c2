import { useMutation } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useSessao } from "../sessao/contexto";
import { Etiqueta } from "../tema/Etiqueta";

interface Props {
  aoFalhar: (erro: unknown) => void;
  aoAcertar: () => void;
}

interface Resultado {
  numero: string;
  emOptout: boolean;
}

export function CartaoConsulta({ aoFalhar, aoAcertar }: Props) {
  const { cliente } = useSessao();
  const [numero, setNumero] = useState("");
  const consulta = useMutation({
    mutationFn: async (numero: string): Promise<Resultado> => {
      const resposta = await cliente.post<{ emOptout: boolean }>("/v1/optout/verificar", { numero });
      return { numero, emOptout: resposta?.emOptout === true };
    },
    onSuccess: aoAcertar,
    onError: aoFalhar,
  });
  const consultando = consulta.isPending;
  const resultado = consulta.data;

  function consultar(evento: FormEvent) {
    evento.preventDefault();
    consulta.mutate(numero);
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
