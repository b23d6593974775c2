import { useEffect, useMemo } from "react";
import type { PonteHost } from "../plataforma/ponteHost";
import { AREA_VAZIA, medirArea, relatorDaPonte } from "./areaConversa";

/**
 * Keeps the host's conversation rectangle on the area element: measured while in
 * conversation mode and on every resize, empty outside it and when the shell goes away.
 */
export function useRelatoArea(ponte: PonteHost | null, emConversa: boolean, elemento: HTMLElement | null): void {
  const relatar = useMemo(() => (ponte ? relatorDaPonte(ponte) : null), [ponte]);

  useEffect(() => {
    if (!relatar) return;
    if (!emConversa) {
      relatar(AREA_VAZIA);
      return;
    }
    if (!elemento) return;
    const medir = () => relatar(medirArea(elemento));
    medir();
    window.addEventListener("resize", medir);
    const observador = typeof ResizeObserver === "function" ? new ResizeObserver(medir) : null;
    observador?.observe(elemento);
    return () => {
      window.removeEventListener("resize", medir);
      observador?.disconnect();
    };
  }, [relatar, emConversa, elemento]);

  useEffect(() => {
    if (!relatar) return;
    return () => relatar(AREA_VAZIA);
  }, [relatar]);
}

/**
 * Outside the shell layout (starting, signing in) nothing may cover the page: the host's own
 * default rectangle would otherwise show an account over the sign-in form.
 */
export function useSemAreaForaDaCasca(ponte: PonteHost | null, foraDaCasca: boolean): void {
  useEffect(() => {
    if (ponte && foraDaCasca) relatorDaPonte(ponte)(AREA_VAZIA);
  }, [ponte, foraDaCasca]);
}
