import { ContadorNaoLidas } from "./ContadorNaoLidas";

interface Props {
  nome: string;
  estado: string;
  rotulo: string;
  naoLidas: number;
}

/** What a tab shows: drawn in this one place, inside the tab itself. */
export function ConteudoAba({ nome, estado, rotulo, naoLidas }: Props) {
  return (
    <>
      <span className={`aba-ponto estado-${estado}`} aria-hidden="true" />
      <span className="aba-apelido">{nome}</span>
      <span className="aba-estado">{rotulo}</span>
      <ContadorNaoLidas n={naoLidas} />
    </>
  );
}
