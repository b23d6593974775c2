import { iniciais } from "./iniciais";
import { Icone } from "../icones/Icone";
import { corPorNome } from "./corPorNome";
import "./avatar.css";

interface Props {
  nome: string;
  /** Side in px; without it the circle fills what the caller's style sheet gives it. */
  tamanho?: number;
  /** People's rows show a person for a name without letters; contacts show a number's last digits. */
  pessoaSemLetra?: boolean;
}

/** Initials in a coloured circle whose colour follows the name. */
export function AvatarIniciais({ nome, tamanho, pessoaSemLetra = false }: Props) {
  const semLetra = !/\p{L}/u.test(nome);
  const texto = iniciais(nome);
  return (
    <span
      className={`avatar avatar-cor-${corPorNome(nome)}`}
      style={tamanho ? { width: tamanho, height: tamanho, fontSize: Math.round(tamanho * 0.38) } : undefined}
      aria-hidden="true"
    >
      {pessoaSemLetra && semLetra ? <Icone nome="pessoa" tamanho={tamanho ? Math.round(tamanho / 2) : 16} /> : texto}
    </span>
  );
}
