import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";

interface Props {
  idTitulo: string;
  /** What Escape does: the dialog's own "Cancelar"; absent (or while it is disabled), nothing. */
  aoEscape?: () => void;
  children: ReactNode;
}

const FOCAVEIS =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focaveis(painel: HTMLElement): HTMLElement[] {
  return [...painel.querySelectorAll<HTMLElement>(FOCAVEIS)].filter((e) => !e.closest("[hidden], [inert]"));
}

/**
 * The modal frame every dialog shares: drawn over the page, it keeps Tab inside itself while
 * open, answers Escape with the dialog's cancel, and gives the focus back to whatever had it
 * when the dialog opened.
 */
export function QuadroDialogo({ idTitulo, aoEscape, children }: Props) {
  const painel = useRef<HTMLDivElement>(null);
  // Read while rendering, before any field of the dialog takes the focus for itself.
  const [abridor] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));

  useEffect(() => {
    return () => {
      // The opener may be gone (its row deleted, its menu closed); then the focus stays where the page puts it.
      if (abridor?.isConnected) abridor.focus();
    };
  }, [abridor]);

  function teclar(evento: KeyboardEvent<HTMLDivElement>) {
    if (evento.key === "Escape") {
      if (!aoEscape) return;
      evento.preventDefault();
      evento.stopPropagation();
      aoEscape();
      return;
    }
    if (evento.key !== "Tab" || !painel.current) return;
    const lista = focaveis(painel.current);
    if (lista.length === 0) {
      evento.preventDefault();
      return;
    }
    const primeiro = lista[0];
    const ultimo = lista[lista.length - 1];
    const atual = document.activeElement;
    const dentro = painel.current.contains(atual);
    if (evento.shiftKey && (atual === primeiro || !dentro)) {
      evento.preventDefault();
      ultimo.focus();
    } else if (!evento.shiftKey && (atual === ultimo || !dentro)) {
      evento.preventDefault();
      primeiro.focus();
    }
  }

  return createPortal(
    <div className="veu" onKeyDown={teclar}>
      <div ref={painel} role="dialog" aria-modal="true" aria-labelledby={idTitulo} className="dialogo">
        {children}
      </div>
    </div>,
    document.body,
  );
}
