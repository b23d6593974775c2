import { useEffect, useState } from "react";
import type { PonteHost } from "../plataforma/ponteHost";
import { ESPERA_SEM_CONEXAO_MS, inicioDaQueda, textoDaFaixa } from "./estadoCanal";
import { useEstadoCanal } from "./useEstadoCanal";
import "./faixa-canal.css";

/**
 * A discreet bar over the shell when the app has lost its link to the backend for a while,
 * or for good. The live region is always there, so screen readers hear the bar arrive.
 */
export function FaixaCanal({ ponte }: { ponte: PonteHost | null }) {
  const recebido = useEstadoCanal(ponte);
  const [agora, setAgora] = useState(() => Date.now());
  const inicio = recebido ? inicioDaQueda(recebido.estado, recebido.recebidoEm) : 0;

  useEffect(() => {
    setAgora(Date.now());
    if (!recebido || recebido.estado.conectado || recebido.estado.rejeitado) return;
    const falta = inicio + ESPERA_SEM_CONEXAO_MS - Date.now();
    if (falta <= 0) return;
    const relogio = setTimeout(() => setAgora(Date.now()), falta);
    return () => clearTimeout(relogio);
  }, [recebido, inicio]);

  if (!ponte) return null;
  const texto = textoDaFaixa(recebido?.estado ?? null, inicio, agora);
  const rejeitado = recebido?.estado.rejeitado === true;
  return (
    <div role="status" className="faixa-canal-regiao">
      {texto && (
        <p className={rejeitado ? "faixa-canal rejeitado" : "faixa-canal"}>
          <span className="faixa-canal-ponto" aria-hidden="true" />
          {texto}
        </p>
      )}
    </div>
  );
}
