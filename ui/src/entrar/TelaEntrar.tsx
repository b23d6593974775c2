import { useSearchParams } from "react-router";
import { useSessao } from "../sessao/contexto";
import { EtapaCodigo } from "./EtapaCodigo";
import { EtapaEmpresa } from "./EtapaEmpresa";
import { EtapaRecuperar } from "./EtapaRecuperar";
import { FormCredenciais } from "./FormCredenciais";
import { useEnvioLogin } from "./useEnvioLogin";
import { useRecuperacaoLigada } from "./useRecuperacaoLigada";
import { Vitrine } from "./Vitrine";
import "./entrar.css";

export function TelaEntrar() {
  const [busca] = useSearchParams();
  const { cliente, entrar } = useSessao();
  const login = useEnvioLogin({ tipo: busca.get("recuperar") === "1" ? "recuperar" : "credenciais" }, cliente, entrar);
  const recuperacaoLigada = useRecuperacaoLigada();
  const { etapa, erro, ocupado, tentativas, email, enviar, irPara } = login;
  const voltar = () => irPara({ tipo: "credenciais" });

  let conteudo;
  switch (etapa.tipo) {
    case "recuperar":
      conteudo = <EtapaRecuperar aoVoltar={() => irPara({ tipo: "credenciais" })} />;
      break;
    case "empresa":
      conteudo = (
        <EtapaEmpresa
          empresas={etapa.empresas}
          erro={erro}
          ocupado={ocupado}
          aoVoltar={voltar}
          aoEscolher={(empresa) =>
            void enviar("/v1/auth/empresa", { tokenDesafio: etapa.tokenDesafio, clienteId: empresa.id })
          }
        />
      );
      break;
    case "totp":
      conteudo = (
        <EtapaCodigo
          erro={erro}
          ocupado={ocupado}
          tentativas={tentativas}
          aoVoltar={voltar}
          aoEnviar={(corpo) => void enviar("/v1/auth/totp", { tokenDesafio: etapa.tokenDesafio, ...corpo })}
        />
      );
      break;
    default:
      conteudo = (
        <FormCredenciais
          erro={erro}
          ocupado={ocupado}
          tentativas={tentativas}
          recuperacaoLigada={recuperacaoLigada}
          email={email}
          aoEnviar={(corpo) => void enviar("/v1/auth/login", corpo)}
          aoEsquecer={() => irPara({ tipo: "recuperar" })}
        />
      );
  }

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
