import { memo } from "react";
import { AvatarIniciais } from "../avatar/AvatarIniciais";
import type { Equipe } from "../equipes";
import { dataHora } from "../formato/formato";
import { Etiqueta } from "../tema/Etiqueta";
import type { AcoesDaLinha } from "./acoes";
import { CelulaAcoes } from "./CelulaAcoes";
import { CelulaEquipe } from "./CelulaEquipe";
import { CelulaPapel } from "./CelulaPapel";
import type { Usuario } from "./tipos";

interface Props {
  /** Position among the table's rows for screen readers (the header is 1), since long lists draw only some. */
  indice: number;
  usuario: Usuario;
  proprio: boolean;
  escrever: boolean;
  mover: boolean;
  equipes: Equipe[];
  atribuiveis: string[] | undefined;
  trocandoVisao: boolean;
  acoes: AcoesDaLinha;
}

const STATUS_CONHECIDOS = new Set(["ativo", "bloqueado", "convidado"]);

export function textoDoStatus(status: string): string {
  return STATUS_CONHECIDOS.has(status) ? status : status.toLowerCase().replaceAll("_", " ");
}

export const LinhaPessoa = memo(function LinhaPessoa(props: Props) {
  const { indice, usuario, proprio, escrever, mover, equipes, atribuiveis, trocandoVisao, acoes } = props;
  return (
    <tr aria-rowindex={indice}>
      <td>
        <span className="pessoa">
          <AvatarIniciais nome={usuario.nome} tamanho={32} pessoaSemLetra />
          <span className="pessoa-textos">
            <strong>{usuario.nome}</strong>
            <span className="fraco">{usuario.email}</span>
          </span>
        </span>
      </td>
      <td>
        <CelulaPapel usuario={usuario} proprio={proprio} escrever={escrever} atribuiveis={atribuiveis} />
      </td>
      {escrever && (
        <td>
          <CelulaEquipe usuario={usuario} mover={mover} equipes={equipes} />
        </td>
      )}
      <td>
        <Etiqueta valor={usuario.status}>{textoDoStatus(usuario.status)}</Etiqueta>
      </td>
      <td>{usuario.totpAtivo ? <Etiqueta valor="ativa" /> : <span className="fraco">—</span>}</td>
      <td>{dataHora(usuario.ultimoLoginEm)}</td>
      <td className="celula-acao">
        <CelulaAcoes usuario={usuario} proprio={proprio} escrever={escrever} trocandoVisao={trocandoVisao} acoes={acoes} />
      </td>
    </tr>
  );
});
