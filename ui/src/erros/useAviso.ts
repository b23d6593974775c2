import { useCallback, useState } from "react";

export interface Aviso {
  texto: string;
  /** Counts the notices, so that an action repeated later shows its notice again even with the same words. */
  vez: number;
}

/** The screen's quick notice: render `<AvisoRapido key={aviso?.vez} texto={aviso?.texto} />`. */
export function useAviso() {
  const [aviso, setAviso] = useState<Aviso | null>(null);
  const avisar = useCallback((texto: string) => setAviso((atual) => ({ texto, vez: (atual?.vez ?? 0) + 1 })), []);
  return { aviso, avisar };
}
