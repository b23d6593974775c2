export type JanelaHost = "casca" | "login";

/** One host event as the bridge delivers it; `payload` is the JSON the host emitted. */
export interface EventoHost {
  payload: unknown;
}

/** What the desktop host injects, at document start, into its own two pages only. */
export interface PonteHost {
  janela: JanelaHost;
  invoke(comando: string, args?: object): Promise<unknown>;
  listen(evento: string, fn: (evento: EventoHost) => void): Promise<() => void>;
}

declare global {
  interface Window {
    miruHost?: PonteHost;
  }
}

/** Tested once, at start: a plain browser has no bridge and runs on demonstration data. */
export function lerPonte(janela: Window = window): PonteHost | null {
  const ponte = janela.miruHost;
  return ponte && typeof ponte.invoke === "function" && typeof ponte.listen === "function" ? ponte : null;
}

/**
 * Subscribes to a host event and gives back a synchronous stop. The one place where the
 * page unwraps the host's event object: every listener gets the bare payload. The host
 * settles its subscription later; a stop that comes first is kept and applied the moment
 * the subscription exists.
 */
export function ouvirHost(ponte: PonteHost, evento: string, fn: (payload: unknown) => void): () => void {
  let ativo = true;
  let pararDepois: (() => void) | null = null;
  const entregar = (recebido: EventoHost) => {
    if (ativo) fn(recebido !== null && typeof recebido === "object" ? recebido.payload : undefined);
  };
  // A host that answers with the stop itself instead of a promise is taken the same way.
  void Promise.resolve(ponte.listen(evento, entregar)).then(
    (parar) => {
      if (typeof parar !== "function") return;
      if (ativo) pararDepois = parar;
      else parar();
    },
    () => undefined,
  );
  return () => {
    ativo = false;
    pararDepois?.();
  };
}
