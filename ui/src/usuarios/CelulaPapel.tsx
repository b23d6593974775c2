import { useState } from "react";
import type { AcoesDaLinha } from "./acoes";
import { dicaDoPapel, papeisDaCelula, textoDoPapel } from "./papeis";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  proprio: boolean;
  escrever: boolean;
  atribuiveis: string[] | undefined;
  acoes: AcoesDaLinha;
}

export function CelulaPapel({ usuario, proprio, escrever, atribuiveis, acoes }: Props) {
  const [enviando, setEnviando] = useState<string | null>(null);
  if (!escrever) {
    return (
      <span className="chip-papel" title={dicaDoPapel(usuario.papel)}>
        {textoDoPapel(usuario.papel)}
      </span>
    );
  }
  const papel = enviando ?? usuario.papel;
  async function trocar(novo: string) {
    setEnviando(novo);
    try {
      await acoes.alterarPapel(usuario, novo);
    } finally {
      setEnviando(null);
    }
  }
  return (
    <select
      className="select-celula"
      aria-label={`Papel de ${usuario.nome}`}
      title={dicaDoPapel(papel)}
      value={papel}
      disabled={proprio || !usuario.podeAlterar || enviando !== null}
      onChange={(e) => void trocar(e.target.value)}
    >
      {papeisDaCelula(atribuiveis, usuario.papel).map((valor) => (
        <option key={valor} value={valor}>
          {textoDoPapel(valor)}
        </option>
      ))}
    </select>
  );
}
