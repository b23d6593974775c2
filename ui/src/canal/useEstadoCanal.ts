import { useEffect, useState } from "react";
import { ouvirHost, type PonteHost } from "../plataforma/ponteHost";
import { lerEstadoCanal, type EstadoCanal } from "./estadoCanal";

export interface EstadoRecebido {
  estado: EstadoCanal;
  recebidoEm: number;
}

/**
 * The channel's state: asked once (a page that starts late), then every announcement. An
 * announcement that comes before the answer is newer, so the answer is then dropped.
 */
export function useEstadoCanal(ponte: PonteHost | null): EstadoRecebido | null {
  const [atual, setAtual] = useState<EstadoRecebido | null>(null);
  useEffect(() => {
    if (!ponte) return;
    let emUso = true;
    let anunciado = false;
    const parar = ouvirHost(ponte, "canal://estado", (payload) => {
      const estado = lerEstadoCanal(payload);
      if (!estado || !emUso) return;
      anunciado = true;
      setAtual({ estado, recebidoEm: Date.now() });
    });
    ponte.invoke("canal_estado", {}).then(
      (valor) => {
        const estado = lerEstadoCanal(valor);
        if (estado && emUso && !anunciado) setAtual({ estado, recebidoEm: Date.now() });
      },
      () => undefined,
    );
    return () => {
      emUso = false;
      parar();
    };
  }, [ponte]);
  return atual;
}
