import { useState } from "react";
import { LIMITE_NOME_EQUIPE, type Equipe } from "./tipos";

interface Props {
  equipe: Equipe;
  aoRenomear: (equipe: Equipe, nome: string) => Promise<boolean>;
}

/** The team's name as a field: leaving it saves a real change; blanks and the same name send nothing. */
export function NomeEquipe({ equipe, aoRenomear }: Props) {
  const [texto, setTexto] = useState(equipe.nome);
  async function sair() {
    const nome = texto.trim();
    // What is not sent must not stay typed: the field shows the name the team really has.
    if (nome === "" || nome === equipe.nome) {
      setTexto(equipe.nome);
      return;
    }
    setTexto(nome);
    if (!(await aoRenomear(equipe, nome))) setTexto(equipe.nome);
  }
  return (
    <input
      className="nome-equipe"
      aria-label={`Nome da equipe ${equipe.nome}`}
      value={texto}
      maxLength={LIMITE_NOME_EQUIPE}
      onChange={(e) => setTexto(e.target.value)}
      onBlur={() => void sair()}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
      }}
    />
  );
}
