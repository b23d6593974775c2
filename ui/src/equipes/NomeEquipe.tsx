import { useState } from "react";
import { LIMITE_NOME_EQUIPE, type Equipe } from "./tipos";

interface Props {
  equipe: Equipe;
  /** Sends the new name; `aoFalhar` puts the team's own name back when the backend refuses it. */
  aoRenomear: (nome: string, aoFalhar: () => void) => void;
}

/** The team's name as a field: leaving it saves a real change; blanks and the same name send nothing. */
export function NomeEquipe({ equipe, aoRenomear }: Props) {
  const [texto, setTexto] = useState(equipe.nome);
  function sair() {
    const nome = texto.trim();
    // What is not sent must not stay typed: the field shows the name the team really has.
    if (nome === "" || nome === equipe.nome) {
      setTexto(equipe.nome);
      return;
    }
    setTexto(nome);
    aoRenomear(nome, () => setTexto(equipe.nome));
  }
  return (
    <input
      className="nome-equipe"
      aria-label={`Nome da equipe ${equipe.nome}`}
      value={texto}
      maxLength={LIMITE_NOME_EQUIPE}
      onChange={(e) => setTexto(e.target.value)}
      onBlur={sair}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
      }}
    />
  );
}
