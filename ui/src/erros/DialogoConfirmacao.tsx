import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useDialogoAberto } from "../casca/dialogosAbertos";

interface Props {
  titulo: string;
  children?: ReactNode;
  confirmar?: string;
  cancelar?: string;
  perigo?: boolean;
  aoConfirmar: () => void;
  aoCancelar: () => void;
  ocupado?: boolean;
  pronto?: boolean;
}

/** Modal question; only the caller closes it, through its two actions. */
export function DialogoConfirmacao({
  titulo,
  children,
  confirmar = "Confirmar",
  cancelar = "Cancelar",
  perigo = false,
  aoConfirmar,
  aoCancelar,
  ocupado = false,
  pronto = true,
}: Props) {
  useDialogoAberto();
  const idTitulo = useId();
  const cancelarRef = useRef<HTMLButtonElement>(null);
  const painelRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // A field of the body that asked for the focus keeps it; otherwise the safe answer gets it.
    if (!painelRef.current?.contains(document.activeElement)) cancelarRef.current?.focus();
  }, []);
  return createPortal(
    <div className="veu">
      <div ref={painelRef} role="dialog" aria-modal="true" aria-labelledby={idTitulo} className="dialogo">
        <h2 id={idTitulo}>{titulo}</h2>
        {children}
        <div className="dialogo-acoes">
          <button type="button" ref={cancelarRef} onClick={aoCancelar} disabled={ocupado}>
            {cancelar}
          </button>
          <button
            type="button"
            className={perigo ? "botao-perigo" : "botao-principal"}
            onClick={aoConfirmar}
            disabled={ocupado || !pronto}
          >
            {confirmar}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
