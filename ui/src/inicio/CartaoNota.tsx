import { contagem, diaMes, nota as textoNota, variacaoNota } from "../formato/formato";
import { faixaDaNota, rotuloCriterio } from "./rotulos";
import type { MinhaNota } from "./tipos";

const RAIO = 42;
const CIRCUNFERENCIA = 2 * Math.PI * RAIO;

function Anel({ media }: { media: number | null }) {
  const parte = media === null ? 0 : Math.min(1, Math.max(0, media / 10));
  return (
    <div className={`nota-anel faixa-${faixaDaNota(media)}`}>
      <svg viewBox="0 0 100 100" aria-hidden="true">
        <circle className="nota-anel-trilho" cx="50" cy="50" r={RAIO} />
        <circle
          className="nota-anel-valor"
          cx="50"
          cy="50"
          r={RAIO}
          strokeDasharray={`${(parte * CIRCUNFERENCIA).toFixed(1)} ${CIRCUNFERENCIA.toFixed(1)}`}
          transform="rotate(-90 50 50)"
        />
      </svg>
      <span className="nota-anel-texto">
        <strong>{textoNota(media)}</strong>
        <span>de 10</span>
      </span>
    </div>
  );
}

function Variacao({ valor, sufixo = "" }: { valor: number | null; sufixo?: string }) {
  const texto = variacaoNota(valor);
  if (!texto) return null;
  const sentido = valor! > 0 ? "sobe" : valor! < 0 ? "desce" : "igual";
  return (
    <span className={`nota-variacao ${sentido}`}>
      {texto}
      {sufixo}
    </span>
  );
}

function faltas(n: number): string {
  return n === 0 ? "nenhuma falta grave" : contagem(n, "falta grave confirmada", "faltas graves confirmadas");
}

/** The seller's score of yesterday's conversations, as the nightly review left it. */
export function CartaoNota({ nota }: { nota: MinhaNota }) {
  const faixas = nota.bolinhas.map(faixaDaNota);
  const boas = faixas.filter((f) => f === "boa").length;
  const medias = faixas.filter((f) => f === "media").length;
  const baixas = faixas.filter((f) => f === "baixa").length;
  return (
    <section className="cartao cartao-nota" aria-labelledby="titulo-nota">
      <h2 id="titulo-nota">Minha nota</h2>
      <p className="fraco">conversas de {diaMes(nota.dia)}, avaliadas pela IA de madrugada</p>
      <div className="nota-topo">
        <Anel media={nota.media} />
        <div className="nota-resumo">
          <p>{contagem(nota.conversas, "conversa", "conversas")}</p>
          <p>
            <Variacao valor={nota.variacao} sufixo=" contra a sua semana" />
          </p>
          <p className={nota.faltasConfirmadas > 0 ? "nota-faltas" : "fraco"}>{faltas(nota.faltasConfirmadas)}</p>
        </div>
      </div>
      {nota.bolinhas.length > 0 && (
        <div className="nota-bolinhas">
          <div aria-hidden="true">
            {faixas.map((faixa, i) => (
              <span key={i} className={`bolinha faixa-${faixa}`} />
            ))}
          </div>
          <p className="fraco">
            uma bolinha por conversa: {boas} boas, {medias} médias, {baixas} abaixo de 5
          </p>
        </div>
      )}
      {nota.porCriterio.length > 0 && (
        <ul className="nota-criterios">
          {nota.porCriterio.map((item) => (
            <li key={item.criterio}>
              <span className="nota-criterio-nome">{rotuloCriterio(item.criterio)}</span>
              <span className="nota-barra" aria-hidden="true">
                <span
                  className={`faixa-${faixaDaNota(item.media)}`}
                  style={{ width: `${Math.min(100, Math.max(0, (item.media ?? 0) * 10))}%` }}
                />
              </span>
              <span className="nota-criterio-valor">{textoNota(item.media)}</span>
              <Variacao valor={item.variacao} />
            </li>
          ))}
        </ul>
      )}
      {nota.melhorar && (
        <div className="nota-melhorar">
          <h3>Onde dá para melhorar</h3>
          <p>
            <strong>{rotuloCriterio(nota.melhorar.criterio)}</strong> · {textoNota(nota.melhorar.media)}
          </p>
          <blockquote>{nota.melhorar.justificativa}</blockquote>
          <p className="fraco">Trecho de uma conversa sua</p>
        </div>
      )}
      {nota.ultimosDias.length > 0 && (
        <div className="nota-dias">
          <h3>Últimos dias</h3>
          <ul>
            {nota.ultimosDias.map((dia) => (
              <li key={dia.dia}>
                <strong className={`texto-faixa-${faixaDaNota(dia.media)}`}>{textoNota(dia.media)}</strong>
                <span className="fraco">{diaMes(dia.dia)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      <p className="fraco nota-rodape">Nota da IA. A supervisora revisa e pode corrigir.</p>
    </section>
  );
}
