import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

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
  // One observer for the bar's lifetime; tabs that appear later join it after their render.
  const observador = useRef<ResizeObserver | null>(null);
  const observadas = useRef(new WeakSet<Element>());

  // After every render on purpose: a tab's width follows its name, badge and state.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const elemento = faixa.current;
    if (!elemento) return;
    const novas = medir(elemento);
    setPosicoes((atuais) => (iguais(atuais, novas) ? atuais : novas));
    const atual = observador.current;
    if (!atual) return;
    for (const aba of elemento.querySelectorAll('[role="tab"]')) {
      if (observadas.current.has(aba)) continue;
      observadas.current.add(aba);
      atual.observe(aba);
    }
  });

  useEffect(() => {
    const elemento = faixa.current;
    if (!elemento || typeof ResizeObserver !== "function") return;
    const remedir = () => {
      const novas = medir(elemento);
      setPosicoes((atuais) => (iguais(atuais, novas) ? atuais : novas));
    };
    const novo = new ResizeObserver(remedir);
    observador.current = novo;
    observadas.current = new WeakSet([elemento]);
    novo.observe(elemento);
    for (const aba of elemento.querySelectorAll('[role="tab"]')) {
      observadas.current.add(aba);
      novo.observe(aba);
    }
    window.addEventListener("resize", remedir);
    return () => {
      novo.disconnect();
      observador.current = null;
      window.removeEventListener("resize", remedir);
    };
  }, [faixa]);

  return posicoes;
}
