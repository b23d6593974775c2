import type { Aba } from "../plataforma/abas";

/** The count a tab carries: a whole number of 0 or more, whatever the host sent. */
export function naoLidasDe(aba: Aba): number {
  const n = aba.naoLidas;
  return typeof n === "number" && Number.isInteger(n) && n > 0 ? n : 0;
}

/** What the badge shows: the count, or "99+" above 99. */
export function contadorCurto(n: number): string {
  return n > 99 ? "99+" : String(n);
}

/** The badge's words for screen readers: "3 mensagens não lidas". */
export function textoNaoLidas(n: number): string {
  return n === 1 ? "1 mensagem não lida" : `${n} mensagens não lidas`;
}

const MOTIVOS: Record<string, string> = {
  LOGOUT_REMOTO: "O WhatsApp encerrou a sessão neste computador",
  BANIDO: "O WhatsApp bloqueou este número",
};

/** Why a number dropped, in words; "" for none or one this page does not know. */
export function textoDoMotivo(motivo: string | undefined): string {
  return motivo && Object.hasOwn(MOTIVOS, motivo) ? MOTIVOS[motivo] : "";
}

const PARADAS: Record<string, string> = {
  falha: "o processo da página falhou várias vezes",
  memoria: "a página passou do limite de memória",
  sem_resposta: "a página deixou de responder",
  proxy: "o proxy recusou a senha",
};

/** Why a tab's page stopped, in words ("" when it did not). */
export function textoDaParada(aba: Aba): string {
  if (aba.estado !== "parou") return "";
  const motivo = aba.motivoParada;
  return motivo && Object.hasOwn(PARADAS, motivo) ? PARADAS[motivo] : "o processo da página falhou";
}
