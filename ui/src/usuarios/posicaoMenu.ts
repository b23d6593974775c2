export const FOLGA = 4;
const MARGEM_DA_JANELA = 8;
const RESERVA = 12;
const ALTURA_MINIMA = 80;

export interface Retangulo {
  top: number;
  bottom: number;
  right: number;
}

export interface Janela {
  largura: number;
  altura: number;
}

export interface PosicaoMenu {
  /** Distance of the list's top edge from the window's top (opening downwards)… */
  top?: number;
  /** …or of its bottom edge from the window's bottom (opening upwards). */
  bottom?: number;
  /** Distance of the list's right edge from the window's right edge. */
  right: number;
  maxHeight: number;
  acima: boolean;
}

/**
 * Under the button when the list fits there, or when there is at least as much room below
 * as above; above it otherwise. Right edges line up, at least 8 px from the window's edge.
 */
export function posicaoMenu(botao: Retangulo, alturaDaLista: number, janela: Janela): PosicaoMenu {
  const abaixo = janela.altura - botao.bottom - FOLGA;
  const acimaDoBotao = botao.top - FOLGA;
  const acima = !(alturaDaLista <= abaixo || abaixo >= acimaDoBotao);
  const espaco = acima ? acimaDoBotao : abaixo;
  return {
    ...(acima ? { bottom: janela.altura - botao.top + FOLGA } : { top: botao.bottom + FOLGA }),
    right: Math.max(MARGEM_DA_JANELA, janela.largura - botao.right),
    maxHeight: Math.max(ALTURA_MINIMA, espaco - RESERVA),
    acima,
  };
}
