import { useEffect, useState } from "react";
import { Icone } from "../icones/Icone";

export const DURACAO_AVISO_MS = 6000;

interface Props {
  texto?: string | null;
}

/** A notice that fades by itself; a new text shows it again. */
export function AvisoRapido({ texto }: Props) {
  const [visivel, setVisivel] = useState(Boolean(texto));
  useEffect(() => {
    if (!texto) {
      setVisivel(false);
      return;
    }
    setVisivel(true);
    const relogio = setTimeout(() => setVisivel(false), DURACAO_AVISO_MS);
    return () => clearTimeout(relogio);
  }, [texto]);
  if (!texto || !visivel) return null;
  return (
    <div role="status" className="aviso-rapido">
      <Icone nome="check" />
      <span>{texto}</span>
      <button type="button" className="aviso-rapido-fechar" aria-label="Fechar aviso" onClick={() => setVisivel(false)}>
        <Icone nome="fechar" tamanho={12} />
      </button>
    </div>
  );
}
