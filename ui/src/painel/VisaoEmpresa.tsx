import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import { CaixaErro } from "../erros/CaixaErro";
import { Carregando } from "../erros/Carregando";
import { numero, SEM_VALOR, taxa } from "../formato/formato";
import { Icone } from "../icones/Icone";
import { useSessao } from "../sessao/contexto";
import { CartaoMetrica } from "./CartaoMetrica";
import { useContas, useResumo, useSerie } from "./api";
import { totais, variacao } from "./figuras";
import { GraficoEnvios } from "./GraficoEnvios";
import { PrimeirosPassos } from "./PrimeirosPassos";
import { TabelaDesempenho, TabelaDiaADia } from "./Tabelas";
import "./painel.css";

/** The company's home: first steps, disconnected numbers and the last 30 days in figures. */
/** `avisos`: the operation notices, the home's own, drawn under the greeting. */
export function VisaoEmpresa({ avisos }: { avisos?: ReactNode }) {
  const { eu, pode } = useSessao();
  const comMetricas = pode("metricas:ler");
  const [numeroEscolhido, setNumeroEscolhido] = useState<string | null>(null);
  const contas = useContas();
  const resumo = useResumo(comMetricas);
  // The badges compare the whole company's period whatever number the chart shows.
  const serieTotal = useSerie(null, comMetricas);
  const serie = useSerie(numeroEscolhido, comMetricas, { manterAnterior: true });

  const numeros = contas.data ?? [];
  const resumoPendente = comMetricas && resumo.isPending;
  // A failed summary counts as zero, as the cards show it; a failed number list, likewise, as no numbers.
  const soma = totais(resumo.data ?? []);
  const semNumeros = !contas.isPending && numeros.length === 0;
  const vazia = semNumeros && !resumoPendente && soma.enviadas === 0 && soma.respostas === 0;
  const comFiguras = comMetricas && !vazia;
  const dias = serie.data ?? [];
  const mudanca = (campo: Parameters<typeof variacao>[1]) =>
    serieTotal.isSuccess ? variacao(serieTotal.data, campo) : null;
  const total = (valor: number) => (resumoPendente ? SEM_VALOR : numero(valor));
  const conectados = numeros.filter((n) => n.statusSessao === "ATIVA").length;
  const desconectados = numeros.filter((n) => n.statusSessao === "DESCONECTADA");

  return (
    <div className="visao-empresa">
      <header className="cabeca-tela">
        <h1>Olá, {eu?.cliente?.nome?.trim() || "bem-vindo"}</h1>
        {comFiguras ? (
          <span className="fraco periodo">
            <Icone nome="calendario" />
            últimos 30 dias
          </span>
        ) : (
          semNumeros &&
          pode("contas:conectar") && (
            <Link to="/contas" className="botao botao-principal">
              Conectar número
            </Link>
          )
        )}
      </header>
      {avisos}
      {vazia && <PrimeirosPassos />}
      {desconectados.map((conta) => (
        <p key={conta.id} className="aviso aviso-erro aviso-desconectado">
          O número <Link to={`/contas/${encodeURIComponent(conta.id)}`}>{conta.rotulo}</Link> está desconectado.
          Enquanto isso, nada entra nem sai por ele.
        </p>
      ))}
      {comFiguras && (
        <>
          <div className="metricas-grade">
            <CartaoMetrica titulo="Mensagens enviadas" icone="enviadas" valor={total(soma.enviadas)} variacao={mudanca("enviadas")} />
            <CartaoMetrica
              titulo="Respostas recebidas"
              icone="mensagens"
              valor={total(soma.respostas)}
              variacao={mudanca("respostas")}
              detalhe={
                resumoPendente
                  ? undefined
                  : soma.enviadas === 0
                    ? "sem envios ainda"
                    : `${taxa(soma.respostas / soma.enviadas)} de quem recebeu respondeu`
              }
            />
            <CartaoMetrica
              titulo="Números conectados"
              icone="no-ar"
              valor={contas.isPending ? SEM_VALOR : `${numero(conectados)} de ${numero(numeros.length)}`}
              detalhe={<Link to="/contas">ver números</Link>}
            />
            <CartaoMetrica
              titulo="Descadastros"
              icone="blacklist"
              valor={total(soma.optouts)}
              variacao={mudanca("optouts")}
              bom="desce"
              detalhe={resumoPendente ? undefined : soma.optouts === 0 ? "ninguém pediu para sair" : "pediram para não receber"}
            />
          </div>
          <div className="painel-meio">
            <section className="cartao cartao-grafico" aria-labelledby="titulo-grafico">
              <div className="cartao-cabeca">
                <h2 id="titulo-grafico">Envios e respostas</h2>
                <select
                  aria-label="Número do gráfico"
                  value={numeroEscolhido ?? ""}
                  onChange={(e) => setNumeroEscolhido(e.target.value === "" ? null : e.target.value)}
                >
                  <option value="">todos os números</option>
                  {numeros.map((conta) => (
                    <option key={conta.id} value={conta.id}>
                      {conta.rotulo}
                    </option>
                  ))}
                </select>
              </div>
              {serie.isPending ? (
                <Carregando o="o gráfico" />
              ) : serie.isError ? (
                <CaixaErro erro={serie.error} aoTentarDeNovo={() => void serie.refetch()} />
              ) : (
                // The previous number's lines stay, dimmed, until the chosen one's arrive.
                <div className={serie.isPlaceholderData ? "grafico-trocando" : undefined} aria-busy={serie.isPlaceholderData || undefined}>
                  <GraficoEnvios serie={dias} />
                </div>
              )}
            </section>
            <div className="painel-lado">
              <CartaoMetrica
                titulo="Contatos novos"
                icone="contato-novo"
                valor={total(soma.contatosNovos)}
                detalhe="abordados pela primeira vez no período"
              />
              <CartaoMetrica
                titulo="Falhas de envio"
                icone="falha"
                valor={total(soma.falhas)}
                variacao={mudanca("falhas")}
                bom="desce"
                detalhe={resumoPendente ? undefined : soma.falhas === 0 ? "nenhuma falha no período" : "não chegaram ao destino"}
              />
            </div>
          </div>
        </>
      )}
      {comMetricas && (
        <>
          <TabelaDesempenho consulta={resumo} />
          <TabelaDiaADia consulta={serie} />
        </>
      )}
    </div>
  );
}
