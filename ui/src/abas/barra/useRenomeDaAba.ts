import { useRef, useState } from "react";
import { apelidoProprio } from "../nomeDaAba";
import type { Aba } from "../../plataforma/abas";

interface Renomeando {
  contaId: string;
  texto: string;
}

export type FimDoRenome = "enter" | "escape" | "saida";

/**
 * The rename in progress. Enter sends the trimmed text whenever it is not blank; leaving the
 * field sends it only when it changed; Escape sends nothing.
 */
export function useRenomeDaAba(aoApelidar: (contaId: string, apelido: string) => void, focarAba: (contaId: string) => void) {
  const [renomeando, setRenomeando] = useState<Renomeando | null>(null);
  // Enter and Escape end a rename before the input loses focus; the blur must not act again.
  const encerrado = useRef(false);

  function comecar(aba: Aba) {
    encerrado.current = false;
    setRenomeando({ contaId: aba.contaId, texto: apelidoProprio(aba) });
  }

  function encerrar(aba: Aba, como: FimDoRenome) {
    if (encerrado.current || !renomeando) return;
    encerrado.current = true;
    const texto = renomeando.texto.trim();
    if (como === "enter" && texto !== "") aoApelidar(aba.contaId, texto);
    if (como === "saida" && texto !== "" && texto !== apelidoProprio(aba)) aoApelidar(aba.contaId, texto);
    setRenomeando(null);
    // Ended from the keyboard, the focus goes back to the tab; leaving the field already put it elsewhere.
    if (como !== "saida") focarAba(aba.contaId);
  }

  return {
    renomeando,
    comecar,
    encerrar,
    digitar: (contaId: string, texto: string) => setRenomeando({ contaId, texto }),
  };
}
