import { useEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { useDialogoAberto } from "./dialogosAbertos";

interface Props {
  idTitulo: string;
  /** What Escape does: the dialog's own "Cancelar"; absent (or while it is disabled), nothing. */
  aoEscape?: () => void;
  /** Where the focus goes at opening, unless a field of the dialog already took it. */
  focoInicial?: RefObject<HTMLElement | null>;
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
export function QuadroDialogo({ idTitulo, aoEscape, focoInicial, children }: Props) {
  // The account view is a native layer over the page: it steps aside while a dialog is open.
  useDialogoAberto();
  const painel = useRef<HTMLDivElement>(null);
  // Read while rendering, before any field of the dialog takes the focus for itself.
  const [abridor] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  const escape = useRef(aoEscape);
  escape.current = aoEscape;

  useEffect(() => {
    const quadro = painel.current;
    if (quadro && !quadro.contains(document.activeElement)) {
      const alvo = focoInicial?.current;
      alvo?.focus();
      // A first choice that cannot take the focus yet (disabled while busy) leaves it on the dialog itself.
      if (!quadro.contains(document.activeElement)) quadro.focus();
    }
    return () => {
      // The opener may be gone (its row deleted, its menu closed); then the focus stays where the page puts it.
      if (abridor?.isConnected) abridor.focus();
    };
  }, [abridor, focoInicial]);

  useEffect(() => {
    // On the document, so that the keys work wherever the focus stands while the dialog is open.
    function teclar(evento: KeyboardEvent) {
      const quadro = painel.current;
      if (!quadro) return;
      if (evento.key === "Escape") {
        if (!escape.current) return;
        evento.preventDefault();
        evento.stopPropagation();
        escape.current();
        return;
      }
      if (evento.key !== "Tab") return;
      const lista = focaveis(quadro);
      const atual = document.activeElement;
      const dentro = quadro.contains(atual);
      if (lista.length === 0) {
        evento.preventDefault();
        quadro.focus();
        return;
      }
      const primeiro = lista[0];
      const ultimo = lista[lista.length - 1];
      if (evento.shiftKey && (atual === primeiro || atual === quadro || !dentro)) {
        evento.preventDefault();
        ultimo.focus();
      } else if (!evento.shiftKey && (atual === ultimo || !dentro)) {
        evento.preventDefault();
        primeiro.focus();
      }
    }
    document.addEventListener("keydown", teclar);
    return () => document.removeEventListener("keydown", teclar);
  }, []);

  return createPortal(
    <div className="veu">
      <div ref={painel} role="dialog" aria-modal="true" aria-labelledby={idTitulo} className="dialogo" tabIndex={-1}>
        {children}
      </div>
    </div>,
    document.body,
  );
}
