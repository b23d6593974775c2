import { useMutation, useQueryClient, type Query } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { ErroApi, TITULO_RESPOSTA_INVALIDA } from "../api/ErroApi";
import { useSessao } from "../sessao/contexto";
import { ContextoVerComo, type VerComo } from "../sessao/verComo";

type Renovacao = () => Promise<string | null>;

/** Teams are the company's, the same for everybody; every other answer belongs to whoever asked. */
const daPessoa = (consulta: Query) => {
  const primeira = consulta.queryKey[0];
  return !(typeof primeira === "string" && primeira.startsWith("equipe"));
};

/**
 * Viewing the panel as another user: their read-only token replaces ours, and a
 * replacement renewal brings our own token back the moment theirs is refused.
 */
export function ProvedorVerComo({ children }: { children: ReactNode }) {
  const { cliente, eu, carregando } = useSessao();
  const cache = useQueryClient();
  const navegar = useNavigate();
  const [vendo, setVendo] = useState<{ nome: string } | null>(null);
  // The renewal in place before the first switch; `undefined` while in one's own panel.
  const lembrada = useRef<{ renovacao: Renovacao | null } | undefined>(undefined);

  const devolverRenovacao = useCallback(() => {
    if (lembrada.current === undefined) return false;
    cliente.definirRenovacao(lembrada.current.renovacao);
    lembrada.current = undefined;
    return true;
  }, [cliente]);

  const voltarAoProprio = useCallback(() => {
    setVendo(null);
    navegar("/usuarios", { replace: true });
    void cache.resetQueries({ predicate: daPessoa });
  }, [cache, navegar]);

  const entrada = useMutation({
    mutationFn: async (pessoa: { id: string; nome: string }) => {
      const resposta = await cliente.post<{ token?: unknown }>(`/v1/usuarios/${encodeURIComponent(pessoa.id)}/ver-como`);
      const token = resposta?.token;
      if (typeof token !== "string" || token === "") {
        throw new ErroApi({ status: 200, codigo: "RESPOSTA_INVALIDA", title: TITULO_RESPOSTA_INVALIDA });
      }
      if (lembrada.current === undefined) lembrada.current = { renovacao: cliente.renovacao };
      const anterior = lembrada.current.renovacao;
      cliente.definirRenovacao(async () => {
        devolverRenovacao();
        const proprio = anterior ? await anterior() : await cliente.tokenPeloCookie();
        setVendo(null);
        // After the client has put our token back in place.
        if (proprio) setTimeout(voltarAoProprio, 0);
        return proprio;
      });
      cliente.definirToken(token);
      setVendo({ nome: pessoa.nome });
      navegar("/", { replace: true });
      await cache.resetQueries({ predicate: daPessoa });
    },
  });

  const saida = useMutation({
    mutationFn: async () => {
      try {
        await cliente.excluir("/v1/ver-como");
      } catch {
        // The view ends on this side whatever the backend says.
      }
      if (devolverRenovacao()) {
        try {
          await cliente.renovarSessao();
        } catch {
          // Without a fresh token the session query asks for one again.
          cliente.definirToken(null);
        }
      }
      voltarAoProprio();
    },
  });
  const entrar = entrada.mutateAsync;
  const sair = saida.mutateAsync;
  const trocando = entrada.isPending || saida.isPending;

  // A logout or a lost session ends the view too, and the next login renews through the cookie again.
  useEffect(() => {
    if (!carregando && eu === null && devolverRenovacao()) setVendo(null);
  }, [carregando, eu, devolverRenovacao]);

  const valor = useMemo<VerComo>(() => ({ vendo, trocando, entrar, sair }), [vendo, trocando, entrar, sair]);
  return <ContextoVerComo.Provider value={valor}>{children}</ContextoVerComo.Provider>;
}
