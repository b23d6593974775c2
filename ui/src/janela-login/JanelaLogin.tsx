import { useEffect, useRef, useState } from "react";
import type { ClienteApi } from "../api/ClienteApi";
import { EtapasDoLogin, RodapeEntrar, useEnvioLogin } from "../entrar";
import { Icone } from "../icones/Icone";
import { BalaoMarca } from "../marca/BalaoMarca";
import { mensagemDeLogin, SEM_APLICATIVO, textoDoDesafio, type DadosLogin, type RespostaHost } from "./mensagens";
import "./janela-login.css";

type Situacao = { tipo: "pronta" } | { tipo: "esperando" } | { tipo: "entrou" } | { tipo: "falhou"; texto: string };

/**
 * The login window's page: one sign-in for both sessions. The typed credentials first sign
 * the page session in through the same `/v1/auth/…` path as the shell page (its cookie lands
 * in the host's jar, so the shell opens signed in), with the company and code stages when
 * asked; then they go to the host, which signs in for the channel and opens the shell.
 */
export function JanelaLogin({ cliente }: { cliente: ClienteApi }) {
  const [situacao, setSituacao] = useState<Situacao>({ tipo: "pronta" });
  const [falhasDoHost, setFalhasDoHost] = useState(0);
  const credenciais = useRef<DadosLogin | null>(null);
  const login = useEnvioLogin({ tipo: "credenciais" }, cliente, () => entregarAoHost());
  const { ocupado, tentativas, enviar, irPara } = login;
  const irParaRef = useRef(irPara);
  irParaRef.current = irPara;

  function entregarAoHost() {
    const postar = window.chrome?.webview?.postMessage;
    if (!credenciais.current) return;
    if (typeof postar !== "function") {
      setSituacao({ tipo: "falhou", texto: SEM_APLICATIVO });
      return;
    }
    setSituacao({ tipo: "esperando" });
    postar.call(window.chrome?.webview, mensagemDeLogin(credenciais.current));
  }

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
      setFalhasDoHost((n) => n + 1);
      irParaRef.current({ tipo: "credenciais" });
    };
    return () => {
      delete window.miruLoginResposta;
    };
  }, []);

  const esperando = ocupado || situacao.tipo === "esperando" || situacao.tipo === "entrou";
  const conteudo = (
    <EtapasDoLogin
      login={login}
      ocupado={esperando}
      tentativas={tentativas + falhasDoHost}
      recuperacaoLigada={false}
      aoEnviarCredenciais={(corpo) => {
        credenciais.current = { email: corpo.email, senha: corpo.senha, manter: corpo.manterConectado };
        setSituacao({ tipo: "pronta" });
        void enviar("/v1/auth/login", corpo);
      }}
      aoEsquecer={() => undefined}
    />
  );

  return (
    <div className="janela-login">
      <div className="entrar-conteudo">
        <BalaoMarca largura={44} />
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
        {conteudo}
      </div>
      <RodapeEntrar />
    </div>
  );
}
