import type { KeyboardEvent } from "react";

const PASSOS: Record<string, (atual: number, total: number) => number> = {
  ArrowDown: (atual, total) => (atual + 1) % total,
  ArrowUp: (atual, total) => (atual - 1 + total) % total,
  Home: () => 0,
  End: (_atual, total) => total - 1,
};

/** The items of an open menu, in order. */
export function itensDoMenu(menu: HTMLElement | null): HTMLElement[] {
  return [...(menu?.querySelectorAll<HTMLElement>('[role="menuitem"], [role="menuitemradio"]') ?? [])];
}

/**
 * Moves the focus among a menu's items: the arrows step round, Home and End jump.
 * Tab leaves the menu the way it came: `aoSair` closes it and puts the focus back on its
 * button, so that the browser's own Tab goes on from there. True when the key was used.
 */
export function teclaNoMenu(evento: KeyboardEvent<HTMLElement>, aoSair: () => void): boolean {
  if (evento.key === "Tab") {
    aoSair();
    return true;
  }
  const passo = PASSOS[evento.key];
  if (!passo) return false;
  evento.preventDefault();
  const itens = itensDoMenu(evento.currentTarget);
  if (itens.length === 0) return true;
  const atual = itens.indexOf(document.activeElement as HTMLElement);
  itens[passo(atual < 0 ? -1 : atual, itens.length)]?.focus();
  return true;
}
