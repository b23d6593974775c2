import { vi } from "vitest";
import type { EventoHost, PonteHost } from "../plataforma/ponteHost";

/** A host bridge that records commands and lets the test announce events. */
export function ponteFalsa(respostas: Record<string, unknown> = {}) {
  const ouvintes = new Map<string, Set<(evento: EventoHost) => void>>();
  const chamadas: Array<[string, unknown]> = [];
  const ponte: PonteHost = {
    janela: "casca",
    invoke: vi.fn(async (comando: string, args?: object) => {
      chamadas.push([comando, args]);
      const resposta = respostas[comando];
      if (resposta instanceof Error) throw resposta.message;
      return typeof resposta === "function" ? resposta(args) : (resposta ?? null);
    }),
    listen: (evento, fn) => {
      const conjunto = ouvintes.get(evento) ?? new Set();
      conjunto.add(fn);
      ouvintes.set(evento, conjunto);
      return Promise.resolve(() => void conjunto.delete(fn));
    },
  };
  return {
    ponte,
    chamadas,
    comandos: (nome: string) => chamadas.filter(([c]) => c === nome).map(([, a]) => a),
    anunciar(evento: string, payload: unknown) {
      for (const fn of ouvintes.get(evento) ?? []) fn({ payload });
    },
    ouvindo: (evento: string) => ouvintes.get(evento)?.size ?? 0,
  };
}
