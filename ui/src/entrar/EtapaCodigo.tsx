import type { FormEvent } from "react";
import { CaixaErro } from "../erros/CaixaErro";
import { CampoCodigo } from "./CampoCodigo";

interface Props {
  erro: unknown;
  ocupado: boolean;
  tentativas: number;
  aoEnviar: (corpo: { codigo: string; lembrarComputador: boolean }) => void;
}

export function EtapaCodigo({ erro, ocupado, tentativas, aoEnviar }: Props) {
  function enviar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    const dados = new FormData(evento.currentTarget);
    aoEnviar({
      codigo: String(dados.get("codigo") ?? ""),
      lembrarComputador: dados.get("lembrarComputador") === "on",
    });
  }
  return (
    <form onSubmit={enviar}>
      <h1>Código de verificação</h1>
      <p className="fraco">
        Abra o aplicativo autenticador do seu celular (Google Authenticator, Authy, Microsoft Authenticator) e digite os
        seis números que aparecem ali. Se você não estiver com o celular, use um dos códigos de recuperação que guardou.
      </p>
      {erro != null && <CaixaErro erro={erro} />}
      {/* Recreated after every failure, so the boxes come back empty. */}
      <CampoCodigo key={tentativas} />
      <label className="caixa-marcar lembrar">
        <input type="checkbox" name="lembrarComputador" />
        Não pedir o código neste computador por 30 dias
      </label>
      <p className="fraco nota-lembrar">Vale só neste computador. A senha continua sendo pedida em todo login.</p>
      <button type="submit" className="botao-principal botao-largo" disabled={ocupado}>
        Confirmar
      </button>
    </form>
  );
}
