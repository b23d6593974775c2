import { useEffect, useState, type FormEvent } from "react";
import { CampoRotulado } from "../entrar/CampoRotulado";
import { CampoSenha } from "../entrar/CampoSenha";
import { RodapeEntrar } from "../entrar/TelaEntrar";
import { Icone } from "../icones/Icone";
import { BalaoMarca } from "../marca/BalaoMarca";
import { mensagemDeLogin, SEM_APLICATIVO, textoDoDesafio, type RespostaHost } from "./mensagens";
import "../entrar/entrar.css";
import "./janela-login.css";

type Situacao = { tipo: "pronta" } | { tipo: "esperando" } | { tipo: "entrou" } | { tipo: "falhou"; texto: string };

/**
 * The login window's page: the host signs in for the channel, so this form hands the
 * credentials to the host and shows its reply.
 */
export function JanelaLogin() {
  const [situacao, setSituacao] = useState<Situacao>({ tipo: "pronta" });
  const [tentativas, setTentativas] = useState(0);

  useEffect(() => {
    window.miruLoginResposta = (resposta: RespostaHost) => {
      if (resposta?.ok === true) {
        setSituacao({ tipo: "entrou" });
        return;
      }
      const texto =
        typeof resposta?.desafio === "string"
          ? textoDoDesafio(resposta.desafio)
          : typeof resposta?.mensagem === "string"
            ? resposta.mensagem
            : "Não foi possível entrar. Tente de novo.";
      setSituacao({ tipo: "falhou", texto });
      setTentativas((n) => n + 1);
    };
    return () => {
      delete window.miruLoginResposta;
    };
  }, []);

  function enviar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    const dados = new FormData(evento.currentTarget);
    const postar = window.chrome?.webview?.postMessage;
    if (typeof postar !== "function") {
      setSituacao({ tipo: "falhou", texto: SEM_APLICATIVO });
      return;
    }
    setSituacao({ tipo: "esperando" });
    postar.call(
      window.chrome?.webview,
      mensagemDeLogin({
        email: String(dados.get("email") ?? ""),
        senha: String(dados.get("senha") ?? ""),
        manter: dados.get("manter") === "on",
      }),
    );
  }

  const esperando = situacao.tipo === "esperando" || situacao.tipo === "entrou";
  return (
    <div className="janela-login">
      <div className="entrar-conteudo">
        <BalaoMarca largura={44} />
        <form onSubmit={enviar}>
          <h1>Entrar</h1>
          {situacao.tipo === "falhou" && (
            <div role="alert" className="caixa-erro">
              <span className="caixa-erro-icone perigo">
                <Icone nome="alerta" tamanho={18} />
              </span>
              <div className="caixa-erro-texto">
                <p>{situacao.texto}</p>
              </div>
            </div>
          )}
          {situacao.tipo === "entrou" && (
            <p role="status" className="janela-login-pronto">
              Pronto! Abrindo o MIRU…
            </p>
          )}
          <CampoRotulado rotulo="E-mail">
            <input type="email" name="email" autoComplete="username" required autoFocus spellCheck={false} />
          </CampoRotulado>
          <CampoRotulado rotulo="Senha">
            <CampoSenha key={tentativas} name="senha" autoFocus={tentativas > 0} />
          </CampoRotulado>
          <div className="entrar-linha">
            <label className="caixa-marcar" title="Vale só neste computador">
              <input type="checkbox" name="manter" defaultChecked />
              Manter conectado
            </label>
          </div>
          <button type="submit" className="botao-principal botao-largo" disabled={esperando}>
            {esperando ? "Entrando…" : "Entrar"}
          </button>
        </form>
      </div>
      <RodapeEntrar />
    </div>
  );
}
