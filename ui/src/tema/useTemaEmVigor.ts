import { useSyncExternalStore } from "react";
import { CONSULTA_ESCURO, EVENTO_TEMA, temaEmVigor, type Tema } from "./tema";

function assinar(avisar: () => void): () => void {
  window.addEventListener(EVENTO_TEMA, avisar);
  // While following the system, a change of the system's preference changes the theme too.
  const consulta = typeof window.matchMedia === "function" ? window.matchMedia(CONSULTA_ESCURO) : null;
  consulta?.addEventListener?.("change", avisar);
  return () => {
    window.removeEventListener(EVENTO_TEMA, avisar);
    consulta?.removeEventListener?.("change", avisar);
  };
}

export function useTemaEmVigor(): Tema {
  return useSyncExternalStore(assinar, temaEmVigor);
}
