import type { AcoesDaLinha } from "./acoes";
import { MenuAcoes, type AcaoDoMenu } from "./MenuAcoes";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  proprio: boolean;
  escrever: boolean;
  trocandoVisao: boolean;
  acoes: AcoesDaLinha;
}

export const NOTA_DO_FABRICANTE = "só a equipe do MIRU altera";
export const DICA_DO_FABRICANTE = "Senha, bloqueio e exclusão do cargo dev passam pela equipe do MIRU.";

export function CelulaAcoes({ usuario, proprio, escrever, trocandoVisao, acoes }: Props) {
  if (proprio) return <span className="fraco">você</span>;
  if (escrever && !usuario.podeAlterar) {
    return (
      <span className="fraco" title={DICA_DO_FABRICANTE}>
        {NOTA_DO_FABRICANTE}
      </span>
    );
  }
  const itens: AcaoDoMenu[] = [];
  if (escrever) {
    itens.push(
      usuario.status === "bloqueado"
        ? { texto: "Desbloquear", aoEscolher: () => acoes.alterarStatus(usuario, "ativo") }
        : { texto: "Bloquear", aoEscolher: () => acoes.alterarStatus(usuario, "bloqueado") },
      { texto: "Nova senha", aoEscolher: () => acoes.novaSenha(usuario) },
    );
    if (usuario.totpAtivo) itens.push({ texto: "Resetar 2 etapas", aoEscolher: () => acoes.resetarTotp(usuario) });
  }
  if (usuario.podeExcluir) itens.push({ texto: "Excluir", perigo: true, aoEscolher: () => acoes.excluir(usuario) });
  return (
    <div className="acoes-linha">
      {usuario.podeVerComo && (
        <button
          type="button"
          className="botao-discreto"
          title={`Abrir o painel como ${usuario.nome} vê, só leitura, por 30 minutos`}
          disabled={trocandoVisao}
          onClick={() => acoes.verComo(usuario)}
        >
          Ver como
        </button>
      )}
      {itens.length > 0 && <MenuAcoes rotulo={`Mais ações para ${usuario.nome}`} acoes={itens} />}
    </div>
  );
}
