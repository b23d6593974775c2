import { useId, useState, type FormEvent } from "react";
import { createPortal } from "react-dom";
import { useDialogoAberto } from "../casca/dialogosAbertos";
import { CampoRotulado } from "../entrar/CampoRotulado";
import { CampoSenha } from "../entrar/CampoSenha";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  aoTrocar: (senhaNova: string) => Promise<void>;
  aoCancelar: () => void;
}

export function DialogoNovaSenha({ usuario, aoTrocar, aoCancelar }: Props) {
  useDialogoAberto();
  const [enviando, setEnviando] = useState(false);
  const idTitulo = useId();
  async function trocar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    setEnviando(true);
    await aoTrocar(String(new FormData(evento.currentTarget).get("senhaNova") ?? ""));
  }
  return createPortal(
    <div className="veu">
      <div role="dialog" aria-modal="true" aria-labelledby={idTitulo} className="dialogo">
        <h2 id={idTitulo}>Nova senha para {usuario.nome}</h2>
        <p>
          Use quando a pessoa esqueceu a senha. As sessões abertas dela são encerradas na hora. Depois, peça que ela troque em{" "}
          <strong>Minha conta</strong>.
        </p>
        <form onSubmit={(e) => void trocar(e)}>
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
      </div>
    </div>,
    document.body,
  );
}
