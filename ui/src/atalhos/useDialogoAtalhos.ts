import { useEffect, useState } from "react";
import type { FonteAbas } from "../plataforma/abas";
import { ehPedidoDeAtalhos } from "./atalhos";

/** Open from F1 or Ctrl+/ on this page, or when the host heard them inside an account's page. */
export function useDialogoAtalhos(fonte: FonteAbas) {
  const [aberto, setAberto] = useState(false);
  useEffect(() => {
    function teclar(evento: KeyboardEvent) {
      if (!ehPedidoDeAtalhos(evento)) return;
      evento.preventDefault();
      setAberto(true);
    }
    window.addEventListener("keydown", teclar);
    const parar = fonte.aoPedirAtalhos(() => setAberto(true));
    return () => {
      window.removeEventListener("keydown", teclar);
      parar();
    };
  }, [fonte]);
  return { aberto, fechar: () => setAberto(false) };
}
