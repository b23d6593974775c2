/*
 * How figures, dates and durations read on every screen (home, dashboard, blacklist,
 * users). One place, so that "—" and the decimal comma never drift between screens.
 */

export const SEM_VALOR = "—";

const inteiros = new Intl.NumberFormat("pt-BR");
const umaCasa = new Intl.NumberFormat("pt-BR", { minimumFractionDigits: 1, maximumFractionDigits: 1 });
const dataHoraCurta = new Intl.DateTimeFormat("pt-BR", { dateStyle: "short", timeStyle: "short" });

const SEGUNDOS_POR_HORA = 3600;
const SEGUNDOS_POR_DIA = 86_400;

export function numero(valor: number): string {
  return inteiros.format(valor);
}

/** Short Brazilian date and time; "—" when missing or unreadable. */
export function dataHora(valor: string | null | undefined): string {
  if (!valor) return SEM_VALOR;
  const instante = Date.parse(valor);
  return Number.isNaN(instante) ? SEM_VALOR : dataHoraCurta.format(instante);
}

/** "1 conversa", "2 conversas", "1.200 conversas". */
export function contagem(valor: number, singular: string, plural: string): string {
  return `${numero(valor)} ${valor === 1 ? singular : plural}`;
}

/** A fraction (0.42) as a rounded percentage ("42%"). */
export function taxa(fracao: number | null | undefined): string {
  if (fracao === null || fracao === undefined || Number.isNaN(fracao)) return SEM_VALOR;
  return `${Math.round(fracao * 100)}%`;
}

/** A 0–10 score with one decimal and a decimal comma. */
export function nota(valor: number | null | undefined): string {
  if (valor === null || valor === undefined || Number.isNaN(valor)) return SEM_VALOR;
  return umaCasa.format(valor);
}

/** "↑ 0,5", "↓ 1,2", "= 0,0", or nothing when the change is unknown. */
export function variacaoNota(valor: number | null | undefined): string {
  if (valor === null || valor === undefined || Number.isNaN(valor)) return "";
  if (valor === 0) return "= 0,0";
  return `${valor > 0 ? "↑" : "↓"} ${nota(Math.abs(valor))}`;
}

function partesDoDia(dia: string): [string, string, string] | null {
  const achado = /^(\d{4})-(\d{2})-(\d{2})/.exec(dia);
  return achado ? [achado[1], achado[2], achado[3]] : null;
}

/** "2025-03-07" as "07/03". */
export function diaMes(dia: string): string {
  const partes = partesDoDia(dia);
  return partes ? `${partes[2]}/${partes[1]}` : dia;
}

/** "2025-03-07" as "07/03/2025". */
export function diaCompleto(dia: string): string {
  const partes = partesDoDia(dia);
  return partes ? `${partes[2]}/${partes[1]}/${partes[0]}` : dia;
}

/** Time since an instant: "agora", "45 min", "2 h 05", "2 dias". */
export function tempoDesde(desde: string | number, agora: number = Date.now()): string {
  const inicio = typeof desde === "number" ? desde : Date.parse(desde);
  if (Number.isNaN(inicio)) return SEM_VALOR;
  const segundos = Math.max(0, Math.floor((agora - inicio) / 1000));
  if (segundos < 60) return "agora";
  if (segundos < SEGUNDOS_POR_HORA) return `${Math.floor(segundos / 60)} min`;
  if (segundos < SEGUNDOS_POR_DIA) {
    const horas = Math.floor(segundos / SEGUNDOS_POR_HORA);
    const minutos = Math.floor((segundos % SEGUNDOS_POR_HORA) / 60);
    return `${horas} h ${String(minutos).padStart(2, "0")}`;
  }
  return contagem(Math.floor(segundos / SEGUNDOS_POR_DIA), "dia", "dias");
}
