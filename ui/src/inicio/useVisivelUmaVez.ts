import { useEffect, useState, type RefObject } from "react";

/** True from the first moment the element is on screen (at once where that cannot be observed). */
export function useVisivelUmaVez(ref: RefObject<Element | null>): boolean {
  const [visivel, setVisivel] = useState(() => typeof IntersectionObserver !== "function");
  useEffect(() => {
    const elemento = ref.current;
    if (visivel || !elemento) return;
    const observador = new IntersectionObserver((entradas) => {
      if (entradas.some((entrada) => entrada.isIntersecting)) {
        setVisivel(true);
        observador.disconnect();
      }
    });
    observador.observe(elemento);
    return () => observador.disconnect();
  }, [ref, visivel]);
  return visivel;
}
