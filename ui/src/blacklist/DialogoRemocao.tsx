import { useId, useState } from "react";
import { CaixaErro } from "../erros/CaixaErro";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import type { EntradaBlacklist } from "./tipos";

interface Props {
  entrada: EntradaBlacklist;
  ocupado: boolean;
  /** The last attempt's failure, shown in the dialog so the seller can try again. */
  erro: unknown;
  aoConfirmar: (justificativa: string) => void;
  aoCancelar: () => void;
}

export function DialogoRemocao({ entrada, ocupado, erro, aoConfirmar, aoCancelar }: Props) {
  const [justificativa, setJustificativa] = useState("");
  const id = useId();
  return (
    <DialogoConfirmacao
      titulo="Tirar este número da blacklist?"
      perigo
      confirmar="Remover"
      ocupado={ocupado}
      aoConfirmar={() => aoConfirmar(justificativa.trim())}
      aoCancelar={aoCancelar}
    >
      <p>
        {entrada.numeroE164} volta a poder receber envios. Isso só se faz com pedido do próprio titular — e fica registrado
        na auditoria.
      </p>
      {erro != null && <CaixaErro erro={erro} />}
      <div className="campo">
        <label htmlFor={id} className="rotulo-campo">
          Justificativa (opcional)
        </label>
        <textarea
          id={id}
          value={justificativa}
          maxLength={500}
          autoFocus
          onChange={(e) => setJustificativa(e.target.value)}
        />
      </div>
    </DialogoConfirmacao>
  );
}
