import type { ClienteApi } from "../api/ClienteApi";
import { ehErroApi } from "../api/ErroApi";
import type { Eu } from "./tipos";

export const MIRU_EM_ATUALIZACAO = "MIRU em atualização";

/**
 * One run of the session query: null means nobody is logged in. A backend known to be
 * updating is asked again all the same (its answer is what clears the flag), so the page
 * comes back by itself once the update ends.
 */
export async function consultarEu(cliente: ClienteApi): Promise<Eu | null> {
  if (!cliente.autenticado) {
    const renovou = await cliente.renovarSessao();
    if (!renovou) {
      if (cliente.emAtualizacao) throw new Error(MIRU_EM_ATUALIZACAO);
      return null;
    }
  }
  try {
    return await cliente.get<Eu>("/v1/me");
  } catch (erro) {
    if (ehErroApi(erro) && erro.status === 401) return null;
    throw erro;
  }
}
