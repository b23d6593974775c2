import { useState } from "react";
import { AvisoRapido } from "../erros/AvisoRapido";
import { CaixaErro } from "../erros/CaixaErro";
import { ChaveConsulta } from "../erros/ChaveConsulta";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { useAviso } from "../erros/useAviso";
import { numero } from "../formato/formato";
import { useSessao } from "../sessao/contexto";
import { useArquivamentoEquipe, useCriacaoEquipe, useEquipes, useRenomeacaoEquipe } from "./api";
import { FormNovaEquipe } from "./FormNovaEquipe";
import { NomeEquipe } from "./NomeEquipe";
import type { Equipe } from "./tipos";
import "./equipes.css";

interface Props {
  /** A heading of the first level when the card is the whole screen. */
  tituloPrincipal?: boolean;
}

/** Drawn only for who may read teams; the users screen and the route "/equipes" both use it. */
export function CartaoEquipes(props: Props) {
  const { pode } = useSessao();
  return pode("equipes:ler") ? <Equipes {...props} /> : null;
}

function Equipes({ tituloPrincipal = false }: Props) {
  const { pode } = useSessao();
  const equipes = useEquipes();
  const podeEscrever = pode("equipes:escrever");
  const { aviso, avisar } = useAviso();
  const [erro, setErro] = useState<unknown>(null);
  const [criando, setCriando] = useState(false);
  const [arquivando, setArquivando] = useState<Equipe | null>(null);
  const Titulo = tituloPrincipal ? "h1" : "h2";

  const criacao = useCriacaoEquipe({
    aoConcluir: () => {
      setCriando(false);
      setErro(null);
      avisar("Equipe criada. Agora ponha gente nela, na lista acima.");
    },
    aoFalhar: setErro,
  });
  // A rename is sent by leaving its field, one per row: each goes, none waits for another.
  const renomeacao = useRenomeacaoEquipe({ aoConcluir: () => setErro(null), aoFalhar: setErro });
  const arquivamento = useArquivamentoEquipe({
    aoConcluir: () => {
      avisar("Equipe arquivada. Os números que eram dela ficaram da empresa.");
      setErro(null);
    },
    aoFalhar: setErro,
    aoTerminar: () => setArquivando(null),
  });

  return (
    <section className="cartao cartao-equipes" aria-labelledby="titulo-equipes">
      <div className="cartao-cabeca">
        <div>
          <Titulo id="titulo-equipes">Equipes</Titulo>
          <p className="fraco">
            Cada equipe vê só os números, conversas e contatos dela. Quem administra vê a empresa inteira.
          </p>
        </div>
        {podeEscrever && (
          <button type="button" className={criando ? "" : "botao-principal"} onClick={() => setCriando((c) => !c)}>
            {criando ? "Cancelar" : "Nova equipe"}
          </button>
        )}
      </div>
      <AvisoRapido key={aviso?.vez} texto={aviso?.texto} />
      {erro !== null && <CaixaErro erro={erro} chamarAtencao />}
      {criando && <FormNovaEquipe enviando={criacao.isPending} aoCriar={(nome) => criacao.disparar(nome)} />}
      <ChaveConsulta
        consulta={equipes}
        o="as equipes"
        vazioQuando={(itens) => itens.length === 0}
        vazio={
          <p className="fraco">
            Nenhuma equipe ainda. Sem equipes, todo mundo continua vendo tudo da empresa — que é como o sistema funcionava
            antes.
          </p>
        }
      >
        {(itens) => (
          <div className="rolagem-tabela">
            <table className="tabela-equipes">
              <thead>
                <tr>
                  <th>Equipe</th>
                  <th className="num">Pessoas</th>
                  <th className="num">Números</th>
                  <th>
                    <span className="so-leitor">Ações</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {itens.map((equipe) => (
                  <tr key={equipe.id}>
                    <td>
                      <span className="equipe-nome">
                        {podeEscrever ? (
                          <NomeEquipe
                            key={equipe.nome}
                            equipe={equipe}
                            aoRenomear={(nome, aoFalhar) => renomeacao.mutate({ equipe, nome }, { onError: aoFalhar })}
                          />
                        ) : (
                          equipe.nome
                        )}
                        {equipe.arquivadaEm && <span className="fraco"> · arquivada</span>}
                      </span>
                    </td>
                    <td className="num">{numero(equipe.pessoas)}</td>
                    <td className="num">{numero(equipe.numeros)}</td>
                    <td className="celula-acao">
                      {podeEscrever && !equipe.arquivadaEm && (
                        <button type="button" className="botao-perigo" onClick={() => setArquivando(equipe)}>
                          Arquivar
                        </button>
                      )}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </ChaveConsulta>
      {arquivando && (
        <DialogoConfirmacao
          titulo={`Arquivar a equipe ${arquivando.nome}?`}
          perigo
          confirmar="Arquivar"
          ocupado={arquivamento.isPending}
          aoConfirmar={() => arquivamento.disparar(arquivando)}
          aoCancelar={() => setArquivando(null)}
        >
          <p>
            Os {arquivando.numeros} número(s) dela passam a ser da empresa, e voltam a aparecer para todo mundo. As conversas
            não se perdem.
          </p>
          {arquivando.pessoas > 0 && (
            <p>
              Ainda há {arquivando.pessoas} pessoa(s) nela. Mova essas pessoas primeiro — quem ficasse passaria a não ter equipe
              nenhuma.
            </p>
          )}
        </DialogoConfirmacao>
      )}
    </section>
  );
}
