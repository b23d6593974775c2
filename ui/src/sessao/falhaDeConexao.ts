import { ehErroApi } from "../api/ErroApi";
import { MIRU_EM_ATUALIZACAO } from "./consultarEu";

/** How often the page asks again while it cannot reach the server at start. */
export const INTERVALO_SEM_SERVIDOR_MS = 15_000;

/**
 * The session could not be checked at all: the server was not reached, or it is being
 * updated. That is not "nobody is logged in", so the page must not ask for a password.
 */
export function ehFalhaDeConexao(erro: unknown): boolean {
  if (erro == null) return false;
  if (ehErroApi(erro)) return erro.codigo === "MIRU_ATUALIZANDO";
  // Anything else never came from the server: a fetch that failed, or the client's own "being updated".
  return true;
}

export function emAtualizacao(erro: unknown): boolean {
  return (ehErroApi(erro) && erro.codigo === "MIRU_ATUALIZANDO") || (erro instanceof Error && erro.message === MIRU_EM_ATUALIZACAO);
}
