import { useId, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { diaMes, numero } from "../formato/formato";
import {
  ALTURA,
  caminhoDaArea,
  caminhoSuave,
  diaDeMaisEnviadas,
  diaMaisProximo,
  diasRotulados,
  LARGURA,
  pontos,
  temLinha,
  topo,
  xDoDia,
  yDoValor,
} from "./grafico";
import type { DiaDaSerie } from "./tipos";

const plural = (n: number, um: string, varios: string) => `${numero(n)} ${n === 1 ? um : varios}`;

export function textoDoDia(dia: DiaDaSerie): string {
  return `${diaMes(dia.dia)}: ${plural(dia.enviadas, "enviada", "enviadas")}, ${plural(dia.respostas, "resposta", "respostas")}`;
}

export function rotuloDoGrafico(serie: readonly DiaDaSerie[]): string {
  const maior = serie[diaDeMaisEnviadas(serie)];
  return `Enviadas e respostas por dia. O dia com mais enviadas foi ${diaMes(maior.dia)}, com ${numero(maior.enviadas)}.`;
}

const porcento = (x: number) => `${(x / LARGURA) * 100}%`;

function Linha({ serie }: { serie: DiaDaSerie[] }) {
  const idGradiente = useId();
  const caixa = useRef<HTMLDivElement>(null);
  // The chosen day is kept by its date: another number's series may be shorter, or start later.
  const [diaEscolhido, setDiaEscolhido] = useState<string | null>(null);
  const achado = diaEscolhido === null ? -1 : serie.findIndex((d) => d.dia === diaEscolhido);
  const escolhido = achado >= 0 ? achado : null;
  const escolher = (i: number | null) => setDiaEscolhido(i === null ? null : serie[i].dia);
  const maior = topo(serie);
  const desenho = useMemo(() => {
    const enviadas = pontos(
      serie.map((d) => d.enviadas),
      maior,
    );
    const respostas = pontos(
      serie.map((d) => d.respostas),
      maior,
    );
    return { area: caminhoDaArea(enviadas), enviadas: caminhoSuave(enviadas), respostas: caminhoSuave(respostas) };
  }, [serie, maior]);
  const destaque = useMemo(() => diaDeMaisEnviadas(serie), [serie]);
  const lido = escolhido ?? destaque;
  const xLido = xDoDia(lido, serie.length);
  const ultimo = serie.length - 1;

  function seguirPonteiro(evento: PointerEvent<HTMLDivElement>) {
    const area = caixa.current?.getBoundingClientRect();
    const fracao = area && area.width > 0 ? (evento.clientX - area.left) / area.width : Number.NaN;
    if (Number.isFinite(fracao)) escolher(diaMaisProximo(fracao, serie.length));
  }

  function teclar(evento: KeyboardEvent<HTMLDivElement>) {
    const atual = escolhido ?? destaque;
    const proximo: Record<string, number | null> = {
      ArrowLeft: Math.max(0, atual - 1),
      ArrowRight: Math.min(ultimo, atual + 1),
      Home: 0,
      End: ultimo,
      Escape: null,
    };
    if (!(evento.key in proximo)) return;
    evento.preventDefault();
    escolher(proximo[evento.key]);
  }

  const dia = serie[lido];
  return (
    <div className="grafico">
      <div
        ref={caixa}
        className="grafico-caixa"
        role="slider"
        tabIndex={0}
        aria-label={rotuloDoGrafico(serie)}
        aria-valuemin={1}
        aria-valuemax={serie.length}
        aria-valuenow={lido + 1}
        aria-valuetext={textoDoDia(dia)}
        onPointerMove={seguirPonteiro}
        onPointerLeave={() => escolher(null)}
        onKeyDown={teclar}
      >
        <svg viewBox={`0 0 ${LARGURA} ${ALTURA}`} preserveAspectRatio="none" aria-hidden="true" focusable="false">
          <defs>
            <linearGradient id={idGradiente} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" className="grafico-gradiente-topo" />
              <stop offset="1" className="grafico-gradiente-base" />
            </linearGradient>
          </defs>
          {[0, maior / 2, maior].map((valor) => (
            <line key={valor} className="grafico-guia" x1="0" x2={LARGURA} y1={yDoValor(valor, maior)} y2={yDoValor(valor, maior)} />
          ))}
          <path className="grafico-area" d={desenho.area} fill={`url(#${idGradiente})`} />
          <path className="grafico-linha enviadas" d={desenho.enviadas} />
          <path className="grafico-linha respostas" d={desenho.respostas} />
          {escolhido !== null && <line className="grafico-cursor" x1={xLido} x2={xLido} y1="0" y2={ALTURA} />}
        </svg>
        {[maior / 2, maior].map((valor) => (
          <span key={valor} className="grafico-eixo" style={{ top: `${(yDoValor(valor, maior) / ALTURA) * 100}%` }}>
            {numero(valor)}
          </span>
        ))}
        <span
          className="grafico-marca enviadas"
          style={{ left: porcento(xLido), top: `${(yDoValor(dia.enviadas, maior) / ALTURA) * 100}%` }}
        />
        <span
          className="grafico-marca respostas"
          style={{ left: porcento(xLido), top: `${(yDoValor(dia.respostas, maior) / ALTURA) * 100}%` }}
        />
        <div
          className={xLido > LARGURA * 0.6 ? "grafico-leitura a-esquerda" : "grafico-leitura"}
          style={{ left: porcento(xLido) }}
          aria-hidden="true"
        >
          <strong>{diaMes(dia.dia)}</strong>
          <span className="enviadas">{plural(dia.enviadas, "enviada", "enviadas")}</span>
          <span className="respostas">{plural(dia.respostas, "resposta", "respostas")}</span>
        </div>
      </div>
      <div className="grafico-dias" aria-hidden="true">
        {diasRotulados(serie.length).map((i) => (
          <span key={i} style={{ left: porcento(xDoDia(i, serie.length)) }}>
            {diaMes(serie[i].dia)}
          </span>
        ))}
      </div>
      <TabelaDoGrafico serie={serie} />
      <p className="grafico-legenda" aria-hidden="true">
        <span className="enviadas">Enviadas</span>
        <span className="respostas">Respostas</span>
      </p>
    </div>
  );
}

/** The same figures as the lines, for whoever reads the page instead of seeing it. */
function TabelaDoGrafico({ serie }: { serie: DiaDaSerie[] }) {
  return (
    <table className="so-leitor">
      <caption>Enviadas e respostas por dia</caption>
      <thead>
        <tr>
          <th scope="col">Dia</th>
          <th scope="col">Enviadas</th>
          <th scope="col">Respostas</th>
        </tr>
      </thead>
      <tbody>
        {serie.map((d) => (
          <tr key={d.dia}>
            <th scope="row">{diaMes(d.dia)}</th>
            <td>{numero(d.enviadas)}</td>
            <td>{numero(d.respostas)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/** Sent and answered per day, or a plain sentence while there is too little to draw. */
export function GraficoEnvios({ serie }: { serie: DiaDaSerie[] }) {
  if (serie.length === 0) {
    return <p className="fraco">Ainda não há dias fechados no período. Os números de hoje entram aqui amanhã.</p>;
  }
  if (!temLinha(serie)) {
    const ultimo = serie[serie.length - 1];
    return (
      <p className="fraco">
        Ainda há pouco movimento para desenhar uma linha — ela aparece assim que houver alguns dias de envio.
        <br />
        No último dia fechado foram {numero(ultimo.enviadas)} enviadas e {numero(ultimo.respostas)} respostas.
      </p>
    );
  }
  return <Linha serie={serie} />;
}
