import { ouvirHost, type PonteHost } from "../plataforma/ponteHost";
import type { Aba, FonteAbas, PedidoDeConversa } from "../plataforma/abas";

function lista(valor: unknown): Aba[] | null {
  return Array.isArray(valor) ? (valor as Aba[]) : null;
}

/** The host owns the tabs: commands go out, and only announced lists come back. */
export function criarFonteHost(ponte: PonteHost): FonteAbas {
  return {
    async listar() {
      const resultado = lista(await ponte.invoke("abas_listar", {}));
      if (!resultado) throw new Error("abas_listar não devolveu uma lista");
      return resultado;
    },
    ativar: (contaId) => ponte.invoke("aba_ativar", { contaId }),
    adicionar: () => ponte.invoke("aba_adicionar", {}),
    remover: (contaId, deslogar) => ponte.invoke("aba_remover", { contaId, deslogar }),
    apelidar: (contaId, apelido) => ponte.invoke("aba_apelidar", { contaId, apelido }),
    reordenar: (ordem) => ponte.invoke("aba_reordenar", { ordem }),
    recarregar: (contaId) => ponte.invoke("aba_recarregar", { contaId }),
    abrirConversa: (contaId, conversaId) => ponte.invoke("aba_abrir_conversa", { contaId, conversaId }),
    abrirNumero: (contaId, apelido) => ponte.invoke("aba_abrir", { contaId, apelido }),
    colorir: (contaId, cor) => ponte.invoke("aba_colorir", { contaId, cor }),
    silenciar: (contaId, por) => ponte.invoke("aba_silenciar", { contaId, por }),
    aoAtualizar: (callback) =>
      ouvirHost(ponte, "abas://atualizadas", (payload) => {
        const abas = lista(payload);
        if (abas) callback(abas);
      }),
    aoPedirConversa: (callback) =>
      ouvirHost(ponte, "abas://abrir-conversa", (payload) =>
        callback(payload && typeof payload === "object" ? (payload as PedidoDeConversa) : {}),
      ),
    aoMudarZoom: (callback) =>
      ouvirHost(ponte, "abas://zoom", (payload) => {
        const { contaId, zoom } = (payload ?? {}) as { contaId?: unknown; zoom?: unknown };
        if (typeof contaId === "string" && typeof zoom === "number") callback(contaId, zoom);
      }),
    aoPedirAtalhos: (callback) => ouvirHost(ponte, "abas://atalhos", () => callback()),
  };
}
