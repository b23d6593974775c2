import { useId, useRef, type ReactNode } from "react";
import { QuadroDialogo } from "./QuadroDialogo";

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
  const idTitulo = useId();
  const cancelarRef = useRef<HTMLButtonElement>(null);
  return (
    // A field of the body that asked for the focus keeps it; otherwise the safe answer gets it.
    <QuadroDialogo idTitulo={idTitulo} aoEscape={ocupado ? undefined : aoCancelar} focoInicial={cancelarRef}>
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
    </QuadroDialogo>
  );
}
