import { useEffect, useLayoutEffect, useState, type RefObject } from "react";

export interface Posicao {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type Posicoes = Record<string, Posicao>;

function medir(faixa: HTMLElement): Posicoes {
  const base = faixa.getBoundingClientRect();
  const posicoes: Posicoes = {};
  for (const aba of faixa.querySelectorAll<HTMLElement>('[role="tab"][data-conta]')) {
    const r = aba.getBoundingClientRect();
    posicoes[aba.dataset.conta!] = { left: r.left - base.left, top: r.top - base.top, width: r.width, height: r.height };
  }
  return posicoes;
}

const iguais = (a: Posicoes, b: Posicoes) => JSON.stringify(a) === JSON.stringify(b);

/**
 * Where each tab sits inside the strip, so that the controls that may not live inside the tab
 * list (a tab's menu button, its menu, the rename field) can be laid over their tab. Measured
 * after every render and whenever the strip or a tab changes size (wrapping, fonts arriving).
 */
export function usePosicoesDasAbas(faixa: RefObject<HTMLElement | null>): Posicoes {
  const [posicoes, setPosicoes] = useState<Posicoes>({});

  useLayoutEffect(() => {
    if (!faixa.current) return;
    const novas = medir(faixa.current);
    setPosicoes((atuais) => (iguais(atuais, novas) ? atuais : novas));
  });

  useEffect(() => {
    const elemento = faixa.current;
    if (!elemento || typeof ResizeObserver !== "function") return;
    const remedir = () => {
      const novas = medir(elemento);
      setPosicoes((atuais) => (iguais(atuais, novas) ? atuais : novas));
    };
    const observador = new ResizeObserver(remedir);
    observador.observe(elemento);
    for (const aba of elemento.querySelectorAll('[role="tab"]')) observador.observe(aba);
    window.addEventListener("resize", remedir);
    return () => {
      observador.disconnect();
      window.removeEventListener("resize", remedir);
    };
  });

  return posicoes;
}
