import type { PonteHost } from "../plataforma/ponteHost";

export interface Area {
  x: number;
  y: number;
  largura: number;
  altura: number;
}

/** Outside the conversation the WhatsApp view must cover nothing. */
export const AREA_VAZIA: Area = { x: 0, y: 0, largura: 0, altura: 0 };

export function medirArea(elemento: Element): Area {
  const r = elemento.getBoundingClientRect();
  return { x: r.left, y: r.top, largura: r.width, altura: r.height };
}

/** Sends each new rectangle once; the host keeps the last one it was told. */
export function criarRelatorArea(ponte: PonteHost) {
  let ultima: string | null = null;
  return (area: Area) => {
    const chave = JSON.stringify(area);
    if (chave === ultima) return;
    ultima = chave;
    ponte.invoke("casca_definir_area_conversa", { ...area }).catch(() => {
      // A failed report leaves the host's previous rectangle; the next change tries again.
      ultima = null;
    });
  };
}

const relatores = new WeakMap<PonteHost, (area: Area) => void>();

/** One reporter per bridge: every screen that speaks of the area shares its memory of the last. */
export function relatorDaPonte(ponte: PonteHost): (area: Area) => void {
  let relator = relatores.get(ponte);
  if (!relator) {
    relator = criarRelatorArea(ponte);
    relatores.set(ponte, relator);
  }
  return relator;
}
