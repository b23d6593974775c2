import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { chaves } from "../consultas/chaves";
import { AvisoRapido } from "../erros/AvisoRapido";
import { CaixaErro } from "../erros/CaixaErro";
import { useAviso } from "../erros/useAviso";
import { useSessao } from "../sessao/contexto";
import { CartaoAdicionar } from "./CartaoAdicionar";
import { CartaoConsulta } from "./CartaoConsulta";
import { DialogoRemocao } from "./DialogoRemocao";
import { ListaBlacklist } from "./ListaBlacklist";
import type { EntradaBlacklist, RespostaAdicao } from "./tipos";
import "./blacklist.css";

export const LIMITE_DA_LISTA = 200;

export function TelaBlacklist() {
  const { cliente, pode } = useSessao();
  const cache = useQueryClient();
  const lista = useQuery({
    queryKey: chaves.optout(),
    queryFn: () => cliente.get<{ itens?: EntradaBlacklist[] }>(`/v1/optout?limite=${LIMITE_DA_LISTA}`),
    select: (resposta) => resposta?.itens ?? [],
  });
  const { aviso, avisar } = useAviso();
  const [erro, setErro] = useState<unknown>(null);
  const [removendo, setRemovendo] = useState<EntradaBlacklist | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const recarregar = () => cache.invalidateQueries({ queryKey: chaves.optout() });

  function adicionado({ registrados, jaExistiam, invalidos }: RespostaAdicao) {
    setErro(null);
    avisar(
      `${registrados} registrado(s), ${jaExistiam} já estava(m) na lista, ${invalidos?.length ?? 0} inválido(s).`,
    );
    void recarregar();
  }

  async function remover(entrada: EntradaBlacklist, justificativa: string) {
    setOcupado(true);
    try {
      await cliente.excluir(`/v1/optout/${encodeURIComponent(entrada.id)}`, justificativa ? { justificativa } : {});
      setErro(null);
      avisar("Número retirado da blacklist. A remoção ficou na auditoria.");
      void recarregar();
    } catch (falha) {
      setErro(falha);
    } finally {
      setOcupado(false);
      setRemovendo(null);
    }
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
      {erro !== null && <CaixaErro erro={erro} />}
      <div className="blacklist-cartoes">
        <CartaoConsulta aoFalhar={setErro} aoAcertar={() => setErro(null)} />
        {pode("optout:escrever") && <CartaoAdicionar aoAdicionar={adicionado} aoAvisar={avisar} aoFalhar={setErro} />}
      </div>
      <ListaBlacklist consulta={lista} podeRemover={pode("optout:remover")} aoRemover={setRemovendo} />
      {removendo && (
        <DialogoRemocao
          entrada={removendo}
          ocupado={ocupado}
          aoConfirmar={(justificativa) => void remover(removendo, justificativa)}
          aoCancelar={() => setRemovendo(null)}
        />
      )}
    </div>
  );
}
