import { useId, useState, type FormEvent } from "react";
import { LIMITE_NOME_EQUIPE } from "./tipos";

interface Props {
  enviando: boolean;
  aoCriar: (nome: string) => void;
}

export function FormNovaEquipe({ enviando, aoCriar }: Props) {
  const [nome, setNome] = useState("");
  const id = useId();
  function criar(evento: FormEvent) {
    evento.preventDefault();
    if (nome.trim() !== "") aoCriar(nome.trim());
  }
  return (
    <form className="form-nova-equipe" onSubmit={criar}>
      <div className="campo">
        <label htmlFor={id} className="rotulo-campo">
          Nome da equipe
        </label>
        <input
          id={id}
          value={nome}
          onChange={(e) => setNome(e.target.value)}
          required
          maxLength={LIMITE_NOME_EQUIPE}
          autoFocus
          aria-describedby={`${id}-dica`}
        />
        <p id={`${id}-dica`} className="fraco campo-dica">
          Como a equipe é chamada no dia a dia: Norte, Sul, Varejo.
        </p>
      </div>
      <button type="submit" className="botao-principal" disabled={enviando}>
        Criar
      </button>
    </form>
  );
}
