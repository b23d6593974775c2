import { CaixaErro } from "../erros/CaixaErro";
import { useTrocaDePapel } from "./api";
import { dicaDoPapel, papeisDaCelula, textoDoPapel } from "./papeis";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  proprio: boolean;
  escrever: boolean;
  atribuiveis: string[] | undefined;
}

export function CelulaPapel({ usuario, proprio, escrever, atribuiveis }: Props) {
  // One per row: each row shows its own change in flight, and its own failure beside it.
  const troca = useTrocaDePapel(usuario, {});
  if (!escrever) {
    return (
      <span className="chip-papel" title={dicaDoPapel(usuario.papel)}>
        {textoDoPapel(usuario.papel)}
      </span>
    );
  }
  const papel = troca.isPending ? troca.variables : usuario.papel;
  return (
    <>
    <select
      className="select-celula"
      aria-label={`Papel de ${usuario.nome}`}
      title={dicaDoPapel(papel)}
      value={papel}
      disabled={proprio || !usuario.podeAlterar || troca.isPending}
      onChange={(e) => {
        troca.reset();
        troca.disparar(e.target.value);
      }}
    >
      {papeisDaCelula(atribuiveis, usuario.papel).map((valor) => (
        <option key={valor} value={valor}>
          {textoDoPapel(valor)}
        </option>
      ))}
    </select>
      {/* Beside its row, however far down the list: which person's change failed, and the role they still have. */}
      {troca.isError && (
        <div className="erro-da-linha">
          <p className="fraco">O papel de {usuario.nome} continua {textoDoPapel(usuario.papel)}.</p>
          <CaixaErro erro={troca.error} chamarAtencao />
        </div>
      )}
    </>
  );
}
