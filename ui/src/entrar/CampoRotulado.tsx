import type { ReactNode } from "react";

interface Props {
  rotulo: string;
  dica?: string;
  children: ReactNode;
}

/** Caption, control and an optional hint; the label wraps the control so clicks focus it. */
export function CampoRotulado({ rotulo, dica, children }: Props) {
  return (
    <div className="campo">
      <label>
        <span className="rotulo-campo">{rotulo}</span>
        {children}
      </label>
      {dica && <p className="fraco campo-dica">{dica}</p>}
    </div>
  );
}
