import { useSearchParams } from "react-router";
import { useSessao } from "../sessao/contexto";
import { EtapasDoLogin } from "./EtapasDoLogin";
import { useEnvioLogin } from "./useEnvioLogin";
import { useRecuperacaoLigada } from "./useRecuperacaoLigada";
import { Vitrine } from "./Vitrine";
import "./entrar.css";

export function TelaEntrar() {
  const [busca] = useSearchParams();
  const { cliente, entrar } = useSessao();
  const login = useEnvioLogin({ tipo: busca.get("recuperar") === "1" ? "recuperar" : "credenciais" }, cliente, entrar);
  const recuperacaoLigada = useRecuperacaoLigada();
  const conteudo = (
    <EtapasDoLogin
      login={login}
      ocupado={login.ocupado}
      tentativas={login.tentativas}
      recuperacaoLigada={recuperacaoLigada}
      aoEnviarCredenciais={(corpo) => void login.enviar("/v1/auth/login", corpo)}
      aoEsquecer={() => login.irPara({ tipo: "recuperar" })}
    />
  );

  return (
    <div className="tela-entrar">
      <div className="entrar-coluna">
        <div className="entrar-conteudo">{conteudo}</div>
        <RodapeEntrar />
      </div>
      <Vitrine />
    </div>
  );
}

export function RodapeEntrar() {
  return (
    <footer className="entrar-rodape">
      Quorvel <span aria-hidden="true">·</span> miru.quorvel.com.br
    </footer>
  );
}
