/** Waits before the 2nd, 3rd, 4th and 5th attempt. */
export const ESPERAS_MS = [300, 1000, 3000, 5000] as const;

function esperar(ms: number, sinal?: AbortSignal | null): Promise<void> {
  return new Promise((resolver) => {
    if (sinal?.aborted) return resolver();
    const aoAbortar = () => {
      clearTimeout(relogio);
      resolver();
    };
    const relogio = setTimeout(() => {
      sinal?.removeEventListener("abort", aoAbortar);
      resolver();
    }, ms);
    sinal?.addEventListener("abort", aoAbortar, { once: true });
  });
}

/**
 * fetch that insists while the server cannot be reached: any HTTP answer, even an
 * error status, ends the loop. `aoReconectar` hears true when an attempt fails and
 * false when a later attempt reaches the server.
 */
export async function buscarInsistindo(
  endereco: string,
  opcoes: RequestInit,
  aoReconectar: (reconectando: boolean) => void,
): Promise<Response> {
  let ultimoErro: unknown;
  for (let tentativa = 0; tentativa <= ESPERAS_MS.length; tentativa++) {
    try {
      const resposta = await fetch(endereco, opcoes);
      aoReconectar(false);
      return resposta;
    } catch (erro) {
      ultimoErro = erro;
      if (opcoes.signal?.aborted || tentativa === ESPERAS_MS.length) break;
      aoReconectar(true);
      await esperar(ESPERAS_MS[tentativa], opcoes.signal);
    }
  }
  throw ultimoErro;
}
