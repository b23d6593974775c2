import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { useCallback, useRef } from "react";

export interface Acao<V, D> {
  enviar: (vars: V) => Promise<D>;
  /** The queries a success makes stale. */
  invalidar?: (vars: V, dados: D) => readonly QueryKey[];
  /** Stays pending until those queries have answered again (a control that shows the new value). */
  esperarRecarga?: boolean;
}

export interface Retornos<V, D> {
  aoConcluir?: (dados: D, vars: V) => void;
  aoFalhar?: (erro: unknown, vars: V) => void;
  aoTerminar?: (vars: V) => void;
}

/**
 * A write of the page: one request per action however fast it is repeated. `disparar` refuses
 * while the last one is under way, decided in the same event that started it, since the
 * disabled button only reaches the screen one render later (a second click or Enter may come
 * first). It answers whether the request was sent.
 */
export function useAcao<V, D = unknown>(acao: Acao<V, D>, retornos: Retornos<V, D> = {}) {
  const cache = useQueryClient();
  const emCurso = useRef(false);
  const mutacao = useMutation<D, unknown, V>({
    mutationFn: acao.enviar,
    onSuccess: async (dados, vars) => {
      const recargas = (acao.invalidar?.(vars, dados) ?? []).map((queryKey) => cache.invalidateQueries({ queryKey }));
      if (acao.esperarRecarga) await Promise.all(recargas);
      retornos.aoConcluir?.(dados, vars);
    },
    onError: (erro, vars) => retornos.aoFalhar?.(erro, vars),
    onSettled: (_d, _e, vars) => {
      emCurso.current = false;
      retornos.aoTerminar?.(vars);
    },
  });
  const { mutate } = mutacao;
  const disparar = useCallback(
    (vars: V, depois?: { aoConcluir?: (dados: D) => void }): boolean => {
      if (emCurso.current) return false;
      emCurso.current = true;
      mutate(vars, depois?.aoConcluir ? { onSuccess: (dados) => depois.aoConcluir?.(dados) } : undefined);
      return true;
    },
    [mutate],
  );
  return { ...mutacao, disparar };
}
