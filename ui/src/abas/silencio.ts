import { useEffect, useState } from "react";
import type { Aba } from "../plataforma/abas";

const hora = new Intl.DateTimeFormat("pt-BR", { hour: "2-digit", minute: "2-digit" });

/** "Avisos silenciados até 14:30" while the number is quiet at `agora`; "" otherwise. */
export function textoDoSilencio(aba: Aba, agora: number): string {
  const ate = aba.silencio?.ate;
  if (aba.silencio === undefined || ate === undefined) return "";
  if (ate === null) return "Avisos silenciados";
  return ate > agora ? `Avisos silenciados até ${hora.format(ate)}` : "";
}

/** The clock the bells are drawn by: it moves on when the first quiet of the list ends. */
export function useAgoraSilencio(abas: Aba[]): number {
  const [agora, setAgora] = useState(() => Date.now());
  const proximo = Math.min(
    ...abas.map((aba) => (typeof aba.silencio?.ate === "number" && aba.silencio.ate > agora ? aba.silencio.ate : Infinity)),
  );
  useEffect(() => {
    if (!Number.isFinite(proximo)) return;
    const t = setTimeout(() => setAgora(Date.now()), Math.max(0, proximo - Date.now()) + 50);
    return () => clearTimeout(t);
  }, [proximo]);
  // A list that brings a new quiet is read against the time it came.
  useEffect(() => setAgora(Date.now()), [abas]);
  return agora;
}
