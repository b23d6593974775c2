// The benchmark page: the real screens, mounted with a warm data cache (no network), and
// a floor made of the plainest React table with as many rows and cells, measured alike.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { StrictMode, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { ClienteApi } from "../../../ui/src/api/ClienteApi";
import { chaves } from "../../../ui/src/consultas/chaves";
import "../../../ui/src/estilos";
import { VisaoEmpresa } from "../../../ui/src/painel/VisaoEmpresa";
import { ContextoSessao } from "../../../ui/src/sessao/contexto";
import type { Sessao } from "../../../ui/src/sessao/tipos";
import { TelaUsuarios } from "../../../ui/src/usuarios/TelaUsuarios";
import { ContextoVerComo } from "../../../ui/src/ver-como/contexto";
import { contas, equipes, resumo, serie, usuarios } from "./dados";

const TODAS = [
  "me:ler",
  "usuarios:ler",
  "usuarios:criar",
  "usuarios:escrever",
  "equipes:ler",
  "equipes:escrever",
  "equipes:mover",
  "metricas:ler",
  "contas:conectar",
];

const agora = Date.now();
const hoje = Date.parse(new Date(agora).toISOString().slice(0, 10));
const PESSOAS = usuarios(1000, agora);
const EQUIPES = equipes();
const CONTAS = contas(20);
const SERIE = serie(CONTAS, 30, hoje);

function cacheCheio(): QueryClient {
  const cache = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false, refetchInterval: false } } });
  cache.setQueryData(chaves.usuarios(), PESSOAS);
  cache.setQueryData(chaves.equipes(), { itens: EQUIPES });
  cache.setQueryData(chaves.contas(), { itens: CONTAS });
  cache.setQueryData(chaves.metricasResumo(), { itens: resumo(CONTAS, SERIE) });
  cache.setQueryData(chaves.metricasSerie(null), { itens: SERIE });
  for (const conta of CONTAS) {
    cache.setQueryData(chaves.metricasSerie(conta.id), { itens: SERIE.filter((d) => d.contaId === conta.id) });
  }
  cache.setQueryData(chaves.avisosOperacao(), { itens: [] });
  return cache;
}

const sessao: Sessao = {
  cliente: new ClienteApi({ baseUrl: "http://127.0.0.1:9" }),
  eu: { usuario: { id: "u0", nome: "Ana" }, cliente: { nome: "Empresa" }, permissoes: TODAS },
  carregando: false,
  pode: (p) => TODAS.includes(p),
  entrar: async () => undefined,
  sair: async () => undefined,
};
const verComo = { vendo: null, trocando: false, entrar: async () => undefined, sair: async () => undefined };

function Molduras({ children }: { children: ReactNode }) {
  return (
    <StrictMode>
      <QueryClientProvider client={cacheCheio()}>
        <MemoryRouter>
          <ContextoSessao.Provider value={sessao}>
            <ContextoVerComo.Provider value={verComo}>{children}</ContextoVerComo.Provider>
          </ContextoSessao.Provider>
        </MemoryRouter>
      </QueryClientProvider>
    </StrictMode>
  );
}

/** The floor: the same people in a bare table, filtered by the same select. */
function TabelaSimples() {
  const [papel, setPapel] = useState("");
  const visiveis = papel ? PESSOAS.itens.filter((u) => u.papel === papel) : PESSOAS.itens;
  return (
    <>
      <select aria-label="Cargo" value={papel} onChange={(e) => setPapel(e.target.value)}>
        <option value="">todos</option>
        <option value="supervisor">supervisor</option>
      </select>
      <table>
        <tbody>
          {visiveis.map((u) => (
            <tr key={u.id}>
              <td>{u.nome}</td>
              <td>{u.papel}</td>
              <td>{u.equipeId}</td>
              <td>{u.status}</td>
              <td>{String(u.totpAtivo)}</td>
              <td>{u.ultimoLoginEm}</td>
              <td>{u.email}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}

/** A small bare chart: 30 points in two polylines, the floor of the dashboard's change of number. */
function GraficoSimples() {
  const [conta, setConta] = useState("");
  const dias = SERIE.filter((d) => conta === "" || d.contaId === conta).slice(0, 30);
  return (
    <>
      <select aria-label="Número do gráfico" value={conta} onChange={(e) => setConta(e.target.value)}>
        <option value="">todos</option>
        {CONTAS.map((c) => (
          <option key={c.id} value={c.id}>
            {c.rotulo}
          </option>
        ))}
      </select>
      <svg viewBox="0 0 640 230" width="640" height="230">
        <polyline fill="none" stroke="black" points={dias.map((d, i) => `${i * 22},${230 - d.enviadas}`).join(" ")} />
      </svg>
      <table>
        <tbody>
          {dias.map((d) => (
            <tr key={d.dia}>
              <td>{d.dia}</td>
              <td>{d.enviadas}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}

const TELAS: Record<string, () => ReactNode> = {
  usuarios: () => <TelaUsuarios />,
  "usuarios-piso": () => <TabelaSimples />,
  painel: () => <VisaoEmpresa />,
  "painel-piso": () => <GraficoSimples />,
};

let raiz: Root | null = null;

/** Ends when the browser has laid the page out, after React's commit. */
function depoisDoLayout(): number {
  void document.body.offsetHeight;
  return performance.now();
}

function montar(nome: string): number {
  raiz?.unmount();
  document.getElementById("raiz")!.replaceChildren();
  raiz = createRoot(document.getElementById("raiz")!);
  const inicio = performance.now();
  flushSync(() => raiz!.render(<Molduras>{TELAS[nome]()}</Molduras>));
  const fim = depoisDoLayout();
  if (!document.querySelector("select")) throw new Error(`${nome}: nothing rendered`);
  return fim - inicio;
}

/** One change of a select, as a person makes it: a native change event, flushed by React at once. */
async function escolher(rotulo: string, valor: string): Promise<number> {
  const select = document.querySelector<HTMLSelectElement>(`select[aria-label="${rotulo}"]`)!;
  const inicio = performance.now();
  select.value = valor;
  select.dispatchEvent(new Event("change", { bubbles: true }));
  await Promise.resolve();
  return depoisDoLayout() - inicio;
}

declare global {
  interface Window {
    bancada: { montar: typeof montar; escolher: typeof escolher; assinatura: () => string };
  }
}

/** What the tables show, to check outside the timings that a change did apply. */
function assinatura(): string {
  return [...document.querySelectorAll("tbody")].map((t) => `${t.rows.length}:${t.textContent}`).join("|");
}

window.bancada = { montar, escolher, assinatura };
