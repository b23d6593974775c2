import type { UseQueryResult } from "@tanstack/react-query";
import { memo } from "react";
import { ChaveConsulta } from "../erros/ChaveConsulta";
import { diaCompleto, numero, taxa } from "../formato/formato";
import type { DiaDaSerie, ItemResumo } from "./tipos";

export function TabelaDesempenho({ consulta }: { consulta: UseQueryResult<ItemResumo[]> }) {
  return (
    <section className="cartao tabela-cartao" aria-labelledby="titulo-desempenho">
      <h2 id="titulo-desempenho">Desempenho por número</h2>
      <ChaveConsulta
        consulta={consulta}
        o="o resumo"
        vazioQuando={(itens) => itens.length === 0}
        vazio={<p className="fraco">Ainda não há números fechados. Eles aparecem no dia seguinte ao primeiro envio.</p>}
      >
        {(itens) => <Desempenho itens={itens} />}
      </ChaveConsulta>
    </section>
  );
}

export function TabelaDiaADia({ consulta }: { consulta: UseQueryResult<DiaDaSerie[]> }) {
  return (
    <section className="cartao tabela-cartao" aria-labelledby="titulo-dia-a-dia">
      <h2 id="titulo-dia-a-dia">Dia a dia</h2>
      <ChaveConsulta
        consulta={consulta}
        o="o dia a dia"
        vazioQuando={(serie) => serie.length === 0}
        vazio={<p className="fraco">Nenhum dia fechado no período. Os números do dia de hoje aparecem amanhã.</p>}
      >
        {(serie) => (
          // While another number's series loads, the table dims with the chart above it.
          <div className={consulta.isPlaceholderData ? "grafico-trocando" : undefined} aria-busy={consulta.isPlaceholderData || undefined}>
            <DiaADia serie={serie} />
          </div>
        )}
      </ChaveConsulta>
    </section>
  );
}

// The tables redraw only when their own data changes, not with every change of the chart above them.
const Desempenho = memo(function Desempenho({ itens }: { itens: ItemResumo[] }) {
  return (
    // Focusable, so that a table wider than its card can be scrolled from the keyboard.
    <div className="rolagem-tabela" tabIndex={0} role="region" aria-labelledby="titulo-desempenho">
      <table>
        <thead>
          <tr>
            <th>Número</th>
            <th className="num">Enviadas</th>
            <th className="num">Respostas</th>
            <th className="num">Taxa</th>
            <th className="num">Contatos novos</th>
            <th className="num">Falhas</th>
            <th className="num">Descadastros</th>
          </tr>
        </thead>
        <tbody>
          {itens.map((item) => (
            <tr key={item.contaId}>
              <td>{item.rotulo}</td>
              <td className="num">{numero(item.enviadas)}</td>
              <td className="num">{numero(item.respostas)}</td>
              <td className="num">{taxa(item.taxaResposta)}</td>
              <td className="num">{numero(item.contatosNovos)}</td>
              <td className="num">{numero(item.falhas)}</td>
              <td className="num">{numero(item.optouts)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
});

const DiaADia = memo(function DiaADia({ serie }: { serie: DiaDaSerie[] }) {
  return (
    <div className="rolagem-tabela" tabIndex={0} role="region" aria-labelledby="titulo-dia-a-dia">
      <table>
        <thead>
          <tr>
            <th>Dia</th>
            <th className="num">Enviadas</th>
            <th className="num">Recebidas</th>
            <th className="num">Respostas</th>
            <th className="num">Novos</th>
            <th className="num">Falhas</th>
            <th className="num">Descadastros</th>
          </tr>
        </thead>
        <tbody>
          {serie.toReversed().map((dia) => (
            <tr key={dia.dia}>
              <td>{diaCompleto(dia.dia)}</td>
              <td className="num">{numero(dia.enviadas)}</td>
              <td className="num">{numero(dia.recebidas)}</td>
              <td className="num">{numero(dia.respostas)}</td>
              <td className="num">{numero(dia.contatosNovos)}</td>
              <td className="num">{numero(dia.falhas)}</td>
              <td className="num">{numero(dia.optouts)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
});
