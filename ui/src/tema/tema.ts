export type Tema = "claro" | "escuro";
export type EscolhaTema = Tema | "sistema";

export const CHAVE_TEMA = "miru-tema";
export const EVENTO_TEMA = "miru:tema";
export const CONSULTA_ESCURO = "(prefers-color-scheme: dark)";

function ehTema(valor: unknown): valor is Tema {
  return valor === "claro" || valor === "escuro";
}

/** The stored theme, or null when nothing valid is stored or storage cannot be read. */
export function temaGuardado(): Tema | null {
  try {
    const valor = localStorage.getItem(CHAVE_TEMA);
    return ehTema(valor) ? valor : null;
  } catch {
    return null;
  }
}

/**
 * The explicit choice in force. The root attribute mirrors the stored key (the inline
 * script copies it before the first paint, and every change writes both), so reading it
 * keeps the switch working for the page's lifetime even when storage throws.
 */
function temaExplicito(): Tema | null {
  const valor = document.documentElement.getAttribute("data-tema");
  return ehTema(valor) ? valor : null;
}

export function temaDoSistema(): Tema {
  const prefereEscuro = typeof window.matchMedia === "function" && window.matchMedia(CONSULTA_ESCURO).matches;
  return prefereEscuro ? "escuro" : "claro";
}

export function temaEmVigor(): Tema {
  return temaExplicito() ?? temaDoSistema();
}

export function escolhaGuardada(): EscolhaTema {
  return temaExplicito() ?? "sistema";
}

export function oposto(tema: Tema): Tema {
  return tema === "claro" ? "escuro" : "claro";
}

function anunciar(tema: Tema): void {
  window.dispatchEvent(new CustomEvent<Tema>(EVENTO_TEMA, { detail: tema }));
}

/** Same rule as the document's inline script: the stored theme, if any, goes on the root. */
export function aplicarTemaGuardado(): void {
  const tema = temaGuardado();
  if (tema) document.documentElement.setAttribute("data-tema", tema);
}

export function aplicarTema(tema: Tema): void {
  document.documentElement.setAttribute("data-tema", tema);
  try {
    localStorage.setItem(CHAVE_TEMA, tema);
  } catch {
    // A full or blocked storage only loses the choice at the next start.
  }
  anunciar(tema);
}

export function seguirSistema(): void {
  document.documentElement.removeAttribute("data-tema");
  try {
    localStorage.removeItem(CHAVE_TEMA);
  } catch {
    // Nothing stored is what we want anyway.
  }
  anunciar(temaDoSistema());
}
