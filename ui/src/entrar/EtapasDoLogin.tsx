import { EtapaCodigo } from "./EtapaCodigo";
import { EtapaEmpresa } from "./EtapaEmpresa";
import { EtapaRecuperar } from "./EtapaRecuperar";
import { FormCredenciais } from "./FormCredenciais";
import type { useEnvioLogin } from "./useEnvioLogin";

type Credenciais = { email: string; senha: string; manterConectado: boolean };

type Props = {
  login: ReturnType<typeof useEnvioLogin>;
  ocupado: boolean;
  tentativas: number;
  recuperacaoLigada: boolean;
  aoEnviarCredenciais: (corpo: Credenciais) => void;
  aoEsquecer: () => void;
};

/** The stage the sign-in is at: credentials, company, code or recovery; every stage goes back to the credentials. */
export function EtapasDoLogin({ login, ocupado, tentativas, recuperacaoLigada, aoEnviarCredenciais, aoEsquecer }: Props) {
  const { etapa, erro, email, enviar, irPara } = login;
  const voltar = () => irPara({ tipo: "credenciais" });
  switch (etapa.tipo) {
    case "recuperar":
      return <EtapaRecuperar aoVoltar={voltar} />;
    case "empresa":
      return (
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
    case "totp":
      return (
        <EtapaCodigo
          erro={erro}
          ocupado={ocupado}
          tentativas={tentativas}
          aoVoltar={voltar}
          aoEnviar={(corpo) => void enviar("/v1/auth/totp", { tokenDesafio: etapa.tokenDesafio, ...corpo })}
        />
      );
    default:
      return (
        <FormCredenciais
          erro={erro}
          ocupado={ocupado}
          tentativas={tentativas}
          recuperacaoLigada={recuperacaoLigada}
          email={email}
          aoEnviar={aoEnviarCredenciais}
          aoEsquecer={aoEsquecer}
        />
      );
  }
}
