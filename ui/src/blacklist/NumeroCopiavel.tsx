import { useEffect, useState } from "react";
import { formaNacional } from "./numeros";

const TEMPO_COPIADO_MS = 1200;

/** The number as stored, one click away from the clipboard in the form people type. */
export function NumeroCopiavel({ numeroE164 }: { numeroE164: string }) {
  // Counts the copies, so that a second click restarts the 1200 ms.
  const [copias, setCopias] = useState(0);
  const copiado = copias > 0;
  const nacional = formaNacional(numeroE164);
  useEffect(() => {
    if (copias === 0) return;
    const relogio = setTimeout(() => setCopias(0), TEMPO_COPIADO_MS);
    return () => clearTimeout(relogio);
  }, [copias]);

  async function copiar() {
    try {
      await navigator.clipboard.writeText(nacional);
    } catch {
      // Refused by the system: nothing was copied, so nothing is announced.
      return;
    }
    setCopias((n) => n + 1);
  }

  return (
    <button
      type="button"
      className="numero-copiavel"
      title="Clique para copiar"
      aria-label={copiado ? "Número copiado" : `Copiar ${nacional}`}
      onClick={() => void copiar()}
    >
      <span className="numero-mais" aria-hidden="true">
        +
      </span>
      {numeroE164.replace(/^\+/, "")}
      {copiado && (
        <span className="balao-copiado" aria-hidden="true">
          Copiado
        </span>
      )}
    </button>
  );
}
