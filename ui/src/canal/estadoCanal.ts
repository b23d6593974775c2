/** The backend channel as the host reports it ("canal://estado", `canal_estado`). */
export interface EstadoCanal {
  conectado: boolean;
  /** Since when it is in this state: the host's time, ISO 8601. */
  desde: string;
  /** The backend refused the app's session: the host stopped the channel for good. */
  rejeitado?: boolean;
}

/** A short drop goes unseen: the bar shows only after this long without a connection. */
export const ESPERA_SEM_CONEXAO_MS = 15_000;

export const TEXTO_SEM_CONEXAO = "Sem conexão com o servidor do MIRU. Tentando de novo…";
export const TEXTO_REJEITADO = "Sua sessão do aplicativo terminou. Feche o MIRU e abra de novo para entrar.";

export function lerEstadoCanal(valor: unknown): EstadoCanal | null {
  if (typeof valor !== "object" || valor === null) return null;
  const v = valor as Record<string, unknown>;
  if (typeof v.conectado !== "boolean" || typeof v.desde !== "string") return null;
  return { conectado: v.conectado, desde: v.desde, rejeitado: v.rejeitado === true };
}

/**
 * When the disconnection began, in this page's clock: the host's `desde`, but never later than
 * the moment the page heard of it (a clock ahead of ours must not delay the bar).
 */
export function inicioDaQueda(estado: EstadoCanal, recebidoEm: number): number {
  const desde = Date.parse(estado.desde);
  return Number.isNaN(desde) ? recebidoEm : Math.min(desde, recebidoEm);
}

/** What the bar says now, or "" for no bar. */
export function textoDaFaixa(estado: EstadoCanal | null, inicio: number, agora: number): string {
  if (!estado || estado.conectado) return "";
  if (estado.rejeitado) return TEXTO_REJEITADO;
  return agora - inicio >= ESPERA_SEM_CONEXAO_MS ? TEXTO_SEM_CONEXAO : "";
}
