import { useEffect, useState } from "react";

/**
 * Which tab's menu is open. While one is, a click anywhere else or Escape closes it (Escape
 * puts the focus back on its button); the layout is told, since the account view drawn over
 * the page would hide the menu.
 */
export function useMenuDaAba(botaoDeOpcoes: (contaId: string) => HTMLElement | undefined, aoMenuAberto?: (aberto: boolean) => void) {
  const [menuDe, setMenuDe] = useState<string | null>(null);
  const aberto = menuDe !== null;

  useEffect(() => {
    aoMenuAberto?.(aberto);
  }, [aoMenuAberto, aberto]);

  useEffect(() => {
    if (menuDe === null) return;
    const fechar = () => setMenuDe(null);
    const tecla = (evento: KeyboardEvent) => {
      if (evento.key !== "Escape") return;
      fechar();
      botaoDeOpcoes(menuDe)?.focus();
    };
    window.addEventListener("click", fechar);
    window.addEventListener("keydown", tecla);
    return () => {
      window.removeEventListener("click", fechar);
      window.removeEventListener("keydown", tecla);
    };
    // The lookup reads the live DOM; only the open menu matters here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [menuDe]);

  return {
    menuDe,
    alternar: (contaId: string) => setMenuDe((atual) => (atual === contaId ? null : contaId)),
    abrir: (contaId: string) => setMenuDe(contaId),
    fechar: () => setMenuDe(null),
    /** Closed from inside the menu by the keyboard: the focus goes back to its button. */
    sair: (contaId: string) => {
      setMenuDe(null);
      botaoDeOpcoes(contaId)?.focus();
    },
  };
}
