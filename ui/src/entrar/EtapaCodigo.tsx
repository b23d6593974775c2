import type { FormEvent } from "react";
import { CaixaErro } from "../erros/CaixaErro";
import { CampoCodigo } from "./CampoCodigo";

interface Props {
  erro: unknown;
  ocupado: boolean;
  tentativas: number;
  aoEnviar: (corpo: { codigo: string; lembrarComputador: boolean }) => void;
  aoVoltar: () => void;
}

/** Six digits from the boxes, or any recovery text; a half-typed code is not sent. */
function completo(formulario: HTMLFormElement, codigo: string): boolean {
  const modo = formulario.querySelector<HTMLInputElement>('input[type="hidden"][data-modo]')?.dataset.modo;
  return modo === "recuperacao" ? codigo.trim() !== "" : /^\d{6}$/.test(codigo);
}

export function EtapaCodigo({ erro, ocupado, tentativas, aoEnviar, aoVoltar }: Props) {
  function enviar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    const formulario = evento.currentTarget;
    const dados = new FormData(formulario);
    const codigo = String(dados.get("codigo") ?? "");
    if (!completo(formulario, codigo)) {
      [...formulario.querySelectorAll<HTMLInputElement>('input[aria-label^="Dígito"]')].find((caixa) => caixa.value === "")?.focus();
      return;
    }
    aoEnviar({
      codigo,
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
      <button type="button" className="botao-discreto" disabled={ocupado} onClick={aoVoltar}>
        Voltar
      </button>
    </form>
  );
}
