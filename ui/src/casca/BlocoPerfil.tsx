import { useState } from "react";
import { Link } from "react-router";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { Icone } from "../icones/Icone";
import { useSessao } from "../sessao/contexto";
import { ChaveTema } from "../tema/ChaveTema";
import { VERSAO_PAGINA } from "../versao";
import { iniciais } from "../avatar/iniciais";

export function BlocoPerfil() {
  const { eu, sair } = useSessao();
  const [perguntando, setPerguntando] = useState(false);
  const [saindo, setSaindo] = useState(false);
  const nome = eu?.usuario.nome?.trim() || "";
  const empresa = eu?.cliente?.nome?.trim() || "";
  return (
    <div className="bloco-perfil">
      <Link to="/minha-conta" className="perfil-link" title={nome || "Minha conta"}>
        <span className="perfil-avatar" aria-hidden="true">
          {iniciais(nome || empresa)}
        </span>
        <span className="perfil-textos">
          <span className="perfil-nome">{nome ? nome.split(/\s+/)[0] : "Minha conta"}</span>
          <span className="perfil-versao">MIRU {VERSAO_PAGINA}</span>
        </span>
      </Link>
      <div className="perfil-botoes">
        <ChaveTema />
        <button
          type="button"
          className="botao-icone"
          aria-label="Sair da conta"
          title="Sair da conta"
          onClick={() => setPerguntando(true)}
        >
          <Icone nome="sair" />
        </button>
      </div>
      {perguntando && (
        <DialogoConfirmacao
          titulo="Sair da conta?"
          confirmar="Sair da conta"
          ocupado={saindo}
          aoCancelar={() => setPerguntando(false)}
          aoConfirmar={async () => {
            setSaindo(true);
            await sair();
          }}
        >
          <p>Você volta para a tela de entrar. Os números abertos continuam neste computador.</p>
        </DialogoConfirmacao>
      )}
    </div>
  );
}
