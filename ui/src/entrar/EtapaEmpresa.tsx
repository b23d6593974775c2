import { CaixaErro } from "../erros/CaixaErro";
import type { Empresa } from "./tipos";

interface Props {
  empresas: Empresa[];
  erro: unknown;
  ocupado: boolean;
  aoEscolher: (empresa: Empresa) => void;
  aoVoltar: () => void;
}

export function EtapaEmpresa({ empresas, erro, ocupado, aoEscolher, aoVoltar }: Props) {
  return (
    <div>
      <h1>Em qual empresa você quer entrar?</h1>
      <p className="fraco">Seu e-mail está cadastrado em mais de uma.</p>
      {erro != null && <CaixaErro erro={erro} />}
      <div className="lista-empresas">
        {empresas.map((empresa) => (
          <button
            key={empresa.id}
            type="button"
            className="botao-largo"
            disabled={ocupado}
            onClick={() => aoEscolher(empresa)}
          >
            {empresa.nome}
          </button>
        ))}
      </div>
      <button type="button" className="botao-discreto" disabled={ocupado} onClick={aoVoltar}>
        Voltar
      </button>
    </div>
  );
}
