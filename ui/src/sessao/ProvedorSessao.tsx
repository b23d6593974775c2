import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { ClienteApi } from "../api/ClienteApi";
import { chaves } from "../consultas/chaves";
import { ContextoAmbiente } from "../plataforma/ambiente";
import { consultarEu } from "./consultarEu";
import { ContextoSessao } from "./contexto";
import { ehFalhaDeConexao, INTERVALO_SEM_SERVIDOR_MS } from "./falhaDeConexao";
import { encerrarSessao } from "./saida";
import type { Eu, Sessao } from "./tipos";

interface Props {
  cliente: ClienteApi;
  children: ReactNode;
}

export function ProvedorSessao({ cliente, children }: Props) {
  const cache = useQueryClient();
  const ponte = useContext(ContextoAmbiente)?.ponte;
  // Each login and logout gets its own cache entry, so no answer crosses sessions.
  const [geracao, setGeracao] = useState(0);
  const geracaoRef = useRef(geracao);
  geracaoRef.current = geracao;

  const consulta = useQuery<Eu | null>({
    queryKey: chaves.eu(geracao),
    queryFn: () => consultarEu(cliente),
    retry: false,
    staleTime: 30_000,
    refetchInterval: (q) => {
      if (q.state.data) return 60_000;
      return q.state.data === undefined && ehFalhaDeConexao(q.state.error) ? INTERVALO_SEM_SERVIDOR_MS : false;
    },
  });

  useEffect(() => {
    cliente.aoPerderSessao(() => cache.setQueryData(chaves.eu(geracaoRef.current), null));
    return () => cliente.aoPerderSessao(null);
  }, [cliente, cache]);

  // A failed background refresh keeps the user known; only a session without any answer is logged out.
  const eu = consulta.data ?? null;
  const refazer = consulta.refetch;
  // A retry of a query that never answered goes back to "pending": the failure is remembered
  // here, so the page keeps saying it cannot reach the server instead of showing the splash.
  const falhaDeConexao = useRef<{ geracao: number; erro: unknown } | null>(null);
  if (falhaDeConexao.current?.geracao !== geracao || consulta.isSuccess) falhaDeConexao.current = null;
  if (consulta.isError) falhaDeConexao.current = ehFalhaDeConexao(consulta.error) ? { geracao, erro: consulta.error } : null;
  const falha = consulta.data === undefined ? falhaDeConexao.current : null;
  const semServidor = useMemo(
    () => (falha ? { erro: falha.erro, tentando: consulta.isFetching, tentarDeNovo: () => void refazer() } : null),
    [falha, consulta.isFetching, refazer],
  );

  const entrar = useCallback(
    async (token: string) => {
      cliente.definirToken(token);
      await cache.invalidateQueries();
      setGeracao((g) => g + 1);
    },
    [cliente, cache],
  );

  const reenvios = useRef<Array<() => void>>([]);
  useEffect(() => () => reenvios.current.splice(0).forEach((parar) => parar()), []);
  const sair = useCallback(async () => {
    const parar = await encerrarSessao(cliente, ponte);
    if (parar) reenvios.current.push(parar);
    cache.clear();
    setGeracao((g) => g + 1);
  }, [cliente, cache, ponte]);

  const sessao = useMemo<Sessao>(
    () => ({
      cliente,
      eu,
      carregando: consulta.isPending && semServidor === null,
      semServidor,
      pode: (permissao) => eu?.permissoes?.includes(permissao) ?? false,
      entrar,
      sair,
    }),
    [cliente, eu, consulta.isPending, semServidor, entrar, sair],
  );

  return <ContextoSessao.Provider value={sessao}>{children}</ContextoSessao.Provider>;
}
