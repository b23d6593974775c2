import { createContext, useCallback, useContext, useEffect, useState } from "react";

/** Counts the shell page's own dialogs that are open: the account view steps aside meanwhile. */
const Contador = createContext<((delta: number) => void) | null>(null);

export const ContadorDeDialogos = Contador.Provider;

/** The layout's side: whether any dialog is open, and the counter to provide. */
export function useContagemDeDialogos(): [boolean, (delta: number) => void] {
  const [abertos, setAbertos] = useState(0);
  const contar = useCallback((delta: number) => setAbertos((n) => n + delta), []);
  return [abertos > 0, contar];
}

/** A dialog's side: it counts as open while it is mounted. */
export function useDialogoAberto(): void {
  const contar = useContext(Contador);
  useEffect(() => {
    if (!contar) return;
    contar(1);
    return () => contar(-1);
  }, [contar]);
}
