import type { UseQueryResult } from "@tanstack/react-query";
import { ChaveConsulta } from "../erros/ChaveConsulta";
import { contagem, dataHora, numero } from "../formato/formato";
import { Icone } from "../icones/Icone";
import { NumeroCopiavel } from "./NumeroCopiavel";
import { rotuloMotivo } from "./numeros";
import type { EntradaBlacklist } from "./tipos";

interface Props {
  consulta: UseQueryResult<EntradaBlacklist[]>;
  /** The most entries one load brings: a full list may have more behind it. */
  limite: number;
  podeRemover: boolean;
  aoRemover: (entrada: EntradaBlacklist) => void;
}

function Motivo({ entrada }: { entrada: EntradaBlacklist }) {
  // For a keyword the word the person sent says it all.
  if (entrada.motivo === "palavra_chave" && entrada.detalhe) return <>{entrada.detalhe}</>;
  return (
    <>
      {rotuloMotivo(entrada.motivo)}
      {entrada.detalhe && <span className="fraco linha-de-baixo">{entrada.detalhe}</span>}
    </>
  );
}

export function ListaBlacklist({ consulta, limite, podeRemover, aoRemover }: Props) {
  const quantos = consulta.data?.length ?? 0;
  const cortada = quantos >= limite;
  return (
    <section className="cartao" aria-labelledby="titulo-lista-blacklist">
      <div className="cartao-cabeca">
        <h2 id="titulo-lista-blacklist">Na blacklist</h2>
        {quantos > 0 && (
          <span className="fraco">
            {cortada
              ? `os ${numero(limite)} mais recentes — a lista tem mais, consulte um número acima`
              : contagem(quantos, "número", "números")}
          </span>
        )}
      </div>
      <ChaveConsulta
        consulta={consulta}
        o="a blacklist"
        vazioQuando={(itens) => itens.length === 0}
        vazio={<p className="fraco">A blacklist está vazia: ninguém pediu para sair até agora.</p>}
      >
        {(itens) => (
          <div className="rolagem-tabela">
            <table className="tabela-blacklist">
              <thead>
                <tr>
                  <th>Número</th>
                  <th>Motivo</th>
                  <th>Quando</th>
                  {podeRemover && (
                    <th>
                      <span className="so-leitor">Ações</span>
                    </th>
                  )}
                </tr>
              </thead>
              <tbody>
                {itens.map((entrada) => (
                  <tr key={entrada.id}>
                    <td>
                      <NumeroCopiavel numeroE164={entrada.numeroE164} />
                    </td>
                    <td>
                      <Motivo entrada={entrada} />
                    </td>
                    <td>{dataHora(entrada.registradoEm)}</td>
                    {podeRemover && (
                      <td className="celula-acao">
                        <button
                          type="button"
                          className="botao-perigo botao-icone-pequeno"
                          aria-label={`Tirar ${entrada.numeroE164} da blacklist`}
                          title="Tirar da blacklist"
                          onClick={() => aoRemover(entrada)}
                        >
                          <Icone nome="lixeira" />
                        </button>
                      </td>
                    )}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </ChaveConsulta>
    </section>
  );
}
