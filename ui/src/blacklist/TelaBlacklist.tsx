import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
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

interface Remocao {
  entrada: EntradaBlacklist;
  justificativa: string;
}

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
  const recarregar = () => void cache.invalidateQueries({ queryKey: chaves.optout() });

  const remocao = useMutation({
    mutationFn: ({ entrada, justificativa }: Remocao) =>
      cliente.excluir(`/v1/optout/${encodeURIComponent(entrada.id)}`, justificativa ? { justificativa } : {}),
    onSuccess: () => {
      setErro(null);
      setRemovendo(null);
      avisar("Número retirado da blacklist. A remoção ficou na auditoria.");
      recarregar();
    },
  });

  function adicionado({ registrados, jaExistiam, invalidos }: RespostaAdicao) {
    setErro(null);
    avisar(
      `${registrados} registrado(s), ${jaExistiam} já estava(m) na lista, ${invalidos?.length ?? 0} inválido(s).`,
    );
    recarregar();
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
          aoConfirmar={(justificativa) => remocao.mutate({ entrada: removendo, justificativa })}
          aoCancelar={fecharRemocao}
        />
      )}
    </div>
  );
}
