/**
 * The host's keyboard shortcuts, caught before any page (so they work inside an account's
 * WhatsApp too). The host decides what each chord does (src/casca/atalhos.cpp); this is how
 * the seller reads them. None has Alt: WhatsApp Web's own are all Ctrl+Alt.
 */
export const ATALHOS: readonly { teclas: string; acao: string }[] = [
  { teclas: "Ctrl+1 … Ctrl+8", acao: "Ir para o 1º … 8º número" },
  { teclas: "Ctrl+9", acao: "Ir para o último número" },
  { teclas: "Ctrl+Tab ou Ctrl+Page Down", acao: "Próximo número" },
  { teclas: "Ctrl+Shift+Tab ou Ctrl+Page Up", acao: "Número anterior" },
  { teclas: "Ctrl+Shift+N", acao: "Adicionar ou conectar número" },
  { teclas: "Ctrl++ e Ctrl+-", acao: "Aumentar e diminuir o texto do número (dentro do WhatsApp)" },
  { teclas: "Ctrl+0", acao: "Texto do número no tamanho normal" },
  { teclas: "F1 ou Ctrl+/", acao: "Atalhos do teclado" },
];

/** The chord that brings the tab at `posicao` (0-based) of `total` forward, for its tooltip. */
export function atalhoDaPosicao(posicao: number, total: number): string | null {
  if (posicao === total - 1 && total > 8) return "Ctrl+9";
  if (posicao < 8) return `Ctrl+${posicao + 1}`;
  return null;
}

/** F1 or Ctrl+/ (no Alt: Ctrl+Alt+/ is WhatsApp's own list). */
export function ehPedidoDeAtalhos(evento: KeyboardEvent): boolean {
  if (evento.altKey || evento.metaKey) return false;
  if (evento.key === "F1") return !evento.ctrlKey && !evento.shiftKey;
  return evento.ctrlKey && (evento.key === "/" || evento.code === "Slash" || evento.code === "NumpadDivide");
}
