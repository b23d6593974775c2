import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/** Lists up to this size are drawn whole; longer ones draw only the rows in view. */
export const LINHAS_SEM_JANELA = 100;
/** Rows drawn beyond each edge of the view, so that a quick scroll does not show blanks. */
const SOBRA = 4;
const ALTURA_ESTIMADA = 61;

export interface Faixa {
  inicio: number;
  fim: number;
}

/** Where the view of the scrolling box lies over the table's body, as last measured. */
type Vista = { topo: number; altura: number } | "sem-layout" | null;

/** The nearest box that scrolls vertically (a box that only scrolls sideways grows with the table). */
function rolagemDe(elemento: HTMLElement): HTMLElement | null {
  for (let pai = elemento.parentElement; pai; pai = pai.parentElement) {
    const { overflowY } = getComputedStyle(pai);
    if ((overflowY === "auto" || overflowY === "scroll") && pai.scrollHeight > pai.clientHeight) return pai;
  }
  return null;
}

/**
 * Which rows of a long table are near the view of its scrolling box; spacer rows of the
 * same height stand in for the rest. The view is measured on scroll and resize only, so a
 * filter change renders a screenful of rows without reading the layout. Where nothing
 * can be measured (no layout at all), every row is drawn.
 */
export function useJanelaDeLinhas(total: number, corpo: RefObject<HTMLTableSectionElement | null>) {
  const ativa = total > LINHAS_SEM_JANELA;
  const [vista, setVista] = useState<Vista>(null);
  const altura = useRef(ALTURA_ESTIMADA);

  useLayoutEffect(() => {
    const elemento = corpo.current;
    if (!ativa || !elemento) return;
    const rolagem = rolagemDe(elemento);
    const medir = () => {
      const linha = elemento.querySelector<HTMLElement>("tr[aria-rowindex]");
      const medida = linha?.getBoundingClientRect().height ?? 0;
      const caixa = elemento.getBoundingClientRect();
      const janela = rolagem ? rolagem.getBoundingClientRect() : { top: 0, height: window.innerHeight };
      if (medida <= 0 || janela.height <= 0) {
        setVista("sem-layout");
        return;
      }
      altura.current = medida;
      const topo = janela.top - caixa.top;
      setVista((v) => (v !== null && v !== "sem-layout" && v.topo === topo && v.altura === janela.height ? v : { topo, altura: janela.height }));
    };
    medir();
    const alvo: HTMLElement | Window = rolagem ?? window;
    alvo.addEventListener("scroll", medir, { passive: true });
    window.addEventListener("resize", medir);
    return () => {
      alvo.removeEventListener("scroll", medir);
      window.removeEventListener("resize", medir);
    };
  }, [ativa, corpo]);

  let faixa: Faixa = { inicio: 0, fim: total };
  if (ativa && vista === null) faixa = { inicio: 0, fim: Math.min(total, 3 * SOBRA) };
  if (ativa && vista !== null && vista !== "sem-layout") {
    const h = altura.current;
    const inicio = Math.min(total, Math.max(0, Math.floor(vista.topo / h) - SOBRA));
    faixa = { inicio, fim: Math.min(total, Math.max(inicio, Math.ceil((vista.topo + vista.altura) / h) + SOBRA)) };
  }
  return { faixa, alturaLinha: altura.current };
}
