import { contadorCurto, textoNaoLidas } from "./naoLidas";
import "./nao-lidas.css";

/**
 * The unread badge of a tab. The tab's own name already carries the words, so the badge is
 * only seen; its tooltip says the same for the mouse.
 */
export function ContadorNaoLidas({ n }: { n: number }) {
  if (n <= 0) return null;
  return (
    <span className="aba-contador" aria-hidden="true" title={textoNaoLidas(n)}>
      {contadorCurto(n)}
    </span>
  );
}
