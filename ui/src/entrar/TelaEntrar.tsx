import { FormCredenciais } from "./FormCredenciais";
import { useEnvioLogin } from "./useEnvioLogin";
import "./entrar.css";

export function TelaEntrar() {
  const { erro, ocupado, tentativas, enviar } = useEnvioLogin({ tipo: "credenciais" });
  return (
    <div className="tela-entrar">
      <div className="entrar-coluna">
        <div className="entrar-conteudo">
          <FormCredenciais
            erro={erro}
            ocupado={ocupado}
            tentativas={tentativas}
            recuperacaoLigada={false}
            aoEnviar={(corpo) => void enviar("/v1/auth/login", corpo)}
            aoEsquecer={() => undefined}
          />
        </div>
        <RodapeEntrar />
      </div>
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
