export type JanelaHost = "casca" | "login";

/** What the desktop host injects, at document start, into its own two pages only. */
export interface PonteHost {
  janela: JanelaHost;
  invoke(comando: string, args?: object): Promise<unknown>;
  listen(evento: string, fn: (payload: unknown) => void): (() => void) | Promise<() => void>;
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
 * Subscribes to a host event and gives back a synchronous stop. A host whose
 * subscription settles later is handled too: a stop that comes first is kept and
 * applied the moment the subscription exists.
 */
export function ouvirHost(ponte: PonteHost, evento: string, fn: (payload: unknown) => void): () => void {
  let ativo = true;
  const parar = ponte.listen(evento, (payload) => {
    if (ativo) fn(payload);
  });
  if (typeof parar === "function") {
    return () => {
      ativo = false;
      parar();
    };
  }
  let pararDepois: (() => void) | null = null;
  void Promise.resolve(parar).then(
    (p) => {
      if (ativo) pararDepois = p;
      else p();
    },
    () => undefined,
  );
  return () => {
    ativo = false;
    pararDepois?.();
  };
}
