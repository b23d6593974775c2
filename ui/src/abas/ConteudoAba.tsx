import { Icone } from "../icones/Icone";
import { ContadorNaoLidas } from "./ContadorNaoLidas";

interface Props {
  nome: string;
  estado: string;
  rotulo: string;
  naoLidas: number;
  /** Its notices are quiet: a bell with a stroke. */
  silenciada?: boolean;
}

/** What a tab shows: drawn in this one place, inside the tab itself. */
export function ConteudoAba({ nome, estado, rotulo, naoLidas, silenciada }: Props) {
  return (
    <>
      <span className={`aba-ponto estado-${estado}`} aria-hidden="true" />
      <span className="aba-apelido">{nome}</span>
      <span className="aba-estado">{rotulo}</span>
      {silenciada && <Icone nome="sino-mudo" tamanho={14} className="aba-sino-mudo" />}
      <ContadorNaoLidas n={naoLidas} />
    </>
  );
}
