import { useState } from "react";
import { AvisoRapido } from "../erros/AvisoRapido";
import { CaixaErro } from "../erros/CaixaErro";
import { useAviso } from "../erros/useAviso";
import { useSessao } from "../sessao/contexto";
import { CartaoAdicionar } from "./CartaoAdicionar";
import { CartaoConsulta } from "./CartaoConsulta";
import { DialogoRemocao } from "./DialogoRemocao";
import { ListaBlacklist } from "./ListaBlacklist";
import { LIMITE_DA_LISTA, useBlacklist, useRemocaoBlacklist } from "./api";
import type { EntradaBlacklist, RespostaAdicao } from "./tipos";
import "./blacklist.css";

export function TelaBlacklist() {
  const { pode } = useSessao();
  const lista = useBlacklist();
  const { aviso, avisar } = useAviso();
  const [erro, setErro] = useState<unknown>(null);
  const [removendo, setRemovendo] = useState<EntradaBlacklist | null>(null);

  const remocao = useRemocaoBlacklist({
    aoConcluir: () => {
      setErro(null);
      setRemovendo(null);
      avisar("Número retirado da blacklist. A remoção ficou na auditoria.");
    },
  });

  function adicionado({ registrados, jaExistiam, invalidos }: RespostaAdicao) {
    setErro(null);
    avisar(
      `${registrados} registrado(s), ${jaExistiam} já estava(m) na lista, ${invalidos?.length ?? 0} inválido(s).`,
    );
  }

  function fecharRemocao() {
    setRemovendo(null);
    remocao.reset();
  }

  return (
    <div className="tela-blacklist">
      <header>
        <h1>Blacklist</h1>
        <p className="fraco">
          Quem está aqui <strong>não recebe mensagem pelo MIRU</strong>: a resposta pelas Conversas é recusada e o robô não
          responde. Entra quem pediu para sair pelo WhatsApp e quem você adicionar à mão.
        </p>
      </header>
      <AvisoRapido key={aviso?.vez} texto={aviso?.texto} />
      {erro !== null && <CaixaErro erro={erro} chamarAtencao />}
      <div className="blacklist-cartoes">
        <CartaoConsulta aoFalhar={setErro} aoAcertar={() => setErro(null)} />
        {pode("optout:escrever") && <CartaoAdicionar aoAdicionar={adicionado} aoAvisar={avisar} aoFalhar={setErro} />}
      </div>
      <ListaBlacklist
        consulta={lista}
        limite={LIMITE_DA_LISTA}
        podeRemover={pode("optout:remover")}
        aoRemover={(entrada) => {
          remocao.reset();
          setRemovendo(entrada);
        }}
      />
      {removendo && (
        // A failed removal keeps the dialog, and what was typed in it, with the error inside.
        <DialogoRemocao
          entrada={removendo}
          ocupado={remocao.isPending}
          erro={remocao.error}
          aoConfirmar={(justificativa) => remocao.disparar({ entrada: removendo, justificativa })}
          aoCancelar={fecharRemocao}
        />
      )}
    </div>
  );
}
