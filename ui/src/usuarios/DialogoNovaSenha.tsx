import { useId, type FormEvent } from "react";
import { CampoRotulado, CampoSenha } from "../entrar";
import { QuadroDialogo } from "../erros/QuadroDialogo";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  enviando: boolean;
  aoTrocar: (senhaNova: string) => void;
  aoCancelar: () => void;
}

export function DialogoNovaSenha({ usuario, enviando, aoTrocar, aoCancelar }: Props) {
  const idTitulo = useId();
  function trocar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    aoTrocar(String(new FormData(evento.currentTarget).get("senhaNova") ?? ""));
  }
  return (
    <QuadroDialogo idTitulo={idTitulo} aoEscape={enviando ? undefined : aoCancelar}>
      <h2 id={idTitulo}>Nova senha para {usuario.nome}</h2>
      <p>
        Use quando a pessoa esqueceu a senha. As sessões abertas dela são encerradas na hora. Depois, peça que ela troque em{" "}
        <strong>Minha conta</strong>.
      </p>
      <form onSubmit={trocar}>
        <CampoRotulado rotulo="Senha nova" dica="Pelo menos 12 caracteres.">
          <CampoSenha name="senhaNova" autoComplete="new-password" minimo={12} autoFocus />
        </CampoRotulado>
        <div className="dialogo-acoes">
          <button type="button" onClick={aoCancelar} disabled={enviando}>
            Cancelar
          </button>
          <button type="submit" className="botao-principal" disabled={enviando}>
            Trocar senha
          </button>
        </div>
      </form>
    </QuadroDialogo>
  );
}
