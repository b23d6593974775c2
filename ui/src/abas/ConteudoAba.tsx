import type { Aba } from "./tipos";

interface Props {
  aba: Aba;
  rotulo: string;
}

/** What a tab shows: drawn in this one place, inside the tab itself. */
export function ConteudoAba({ aba, rotulo }: Props) {
  return (
    <>
      <span className={`aba-ponto estado-${aba.estado}`} aria-hidden="true" />
      <span className="aba-apelido">{aba.apelido}</span>
      <span className="aba-estado">{rotulo}</span>
    </>
  );
}
