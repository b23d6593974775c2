import { useRef, type FormEvent } from "react";
import { CaixaErro } from "../erros/CaixaErro";
import { resolverErro } from "../erros/resolver";
import { CampoRotulado } from "./CampoRotulado";
import { CampoSenha } from "./CampoSenha";

interface Props {
  erro: unknown;
  ocupado: boolean;
  tentativas: number;
  recuperacaoLigada: boolean;
  /** What the field starts with: the e-mail of the last attempt, kept when a later stage goes back. */
  email?: string;
  aoEnviar: (corpo: { email: string; senha: string; manterConectado: boolean }) => void;
  aoEsquecer: () => void;
}

export function FormCredenciais({ erro, ocupado, tentativas, recuperacaoLigada, email = "", aoEnviar, aoEsquecer }: Props) {
  // A refused password empties its field; a request that never reached the server keeps it, as
  // the error box says ("O que você digitou continua aqui na tela").
  const campo = useRef({ tentativas, chave: 0 });
  if (campo.current.tentativas !== tentativas) {
    const semConexao = erro != null && resolverErro(erro).codigo === "SEM_CONEXAO";
    campo.current = { tentativas, chave: campo.current.chave + (semConexao ? 0 : 1) };
  }
  function enviar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    const dados = new FormData(evento.currentTarget);
    aoEnviar({
      email: String(dados.get("email") ?? ""),
      senha: String(dados.get("senha") ?? ""),
      manterConectado: dados.get("manterConectado") === "on",
    });
  }
  return (
    <form onSubmit={enviar}>
      <h1>Entrar</h1>
      {erro != null && <CaixaErro erro={erro} />}
      <CampoRotulado rotulo="E-mail">
        <input
          type="email"
          name="email"
          autoComplete="username"
          required
          autoFocus={email === ""}
          spellCheck={false}
          defaultValue={email}
        />
      </CampoRotulado>
      <CampoRotulado rotulo="Senha">
        {/* Recreated after a refused attempt: it empties and takes the focus. */}
        <CampoSenha key={campo.current.chave} name="senha" autoFocus={tentativas > 0 || email !== ""} />
      </CampoRotulado>
      <div className="entrar-linha">
        <label className="caixa-marcar" title="Vale só neste computador">
          <input type="checkbox" name="manterConectado" defaultChecked />
          Manter conectado
        </label>
        {recuperacaoLigada && (
          <button type="button" className="botao-discreto" onClick={aoEsquecer}>
            Esqueci minha senha
          </button>
        )}
      </div>
      <button type="submit" className="botao-principal botao-largo" disabled={ocupado}>
        {ocupado ? "Entrando…" : "Entrar"}
      </button>
    </form>
  );
}
