import type { ClienteApi } from "../api/ClienteApi";
import type { PonteHost } from "../plataforma/ponteHost";

/** How often a logout the server did not take is sent again, and for how long at most. */
export const INTERVALO_REENVIO_SAIDA_MS = 15_000;
const PRAZO_REENVIO_SAIDA_MS = 12 * 60 * 60 * 1000;

/** Host command that drops the host's cookies for the app's origin (the backend's refresh cookie among them). */
export const COMANDO_APAGAR_COOKIES = "app_apagar_cookies";

/** The cookies a script can see; an HttpOnly refresh cookie is the host's to drop. */
function apagarCookiesDaPagina(documento: Document): void {
  for (const par of documento.cookie.split(";")) {
    const nome = par.split("=")[0]?.trim();
    if (nome) documento.cookie = `${nome}=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/`;
  }
}

/**
 * Sends the logout again, on a timer and whenever the network comes back, until the server
 * takes it. The token lives in memory only, so a page that closes first leaves it to expire.
 * Answers the way to stop it.
 */
function reenviarDepois(cliente: ClienteApi, token: string | null): () => void {
  const desde = Date.now();
  let enviando = false;
  const tentar = async () => {
    if (enviando) return;
    enviando = true;
    const feito = (await cliente.avisarSaida(token)) || Date.now() - desde > PRAZO_REENVIO_SAIDA_MS;
    enviando = false;
    if (feito) parar();
  };
  const relogio = setInterval(() => void tentar(), INTERVALO_REENVIO_SAIDA_MS);
  window.addEventListener("online", tentar);
  function parar() {
    clearInterval(relogio);
    window.removeEventListener("online", tentar);
  }
  return parar;
}

/**
 * Ends the session on this machine whatever the server answers: renewals stop at once (and
 * stay stopped across restarts until a new sign-in), the page's and the host's cookies go, and
 * a logout the server did not take is sent again later so the server forgets the session too
 * (the answer stops that, for a page that goes away).
 */
export async function encerrarSessao(cliente: ClienteApi, ponte: PonteHost | null | undefined): Promise<(() => void) | null> {
  const token = cliente.tokenAtual;
  cliente.encerrarSessao();
  const esquecida = await cliente.avisarSaida(token);
  apagarCookiesDaPagina(document);
  try {
    await ponte?.invoke(COMANDO_APAGAR_COOKIES);
  } catch {
    // An older host without the command: the renewal stays stopped all the same.
  }
  return esquecida ? null : reenviarDepois(cliente, token);
}
