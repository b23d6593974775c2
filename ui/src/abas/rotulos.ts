import type { EstadoAba } from "../plataforma/abas";

const ROTULOS: Record<EstadoAba, string> = {
  conectando: "Conectando",
  pedindo_qr: "Aguardando leitura do QR",
  no_ar: "No ar",
  caiu: "Fora do ar",
  parou: "A página parou",
};

const TEXTOS_AREA: Record<EstadoAba, string> = {
  conectando: "Conectando o numero...",
  pedindo_qr: "Leia o QR na tela do WhatsApp Web para conectar este numero.",
  no_ar: "Numero no ar. As conversas aparecem aqui.",
  caiu: "Este numero caiu. Reconecte pela aba ou pela tela de Numeros.",
  parou: "A página deste número parou. Use Recarregar a página no menu da aba.",
};

function ehEstado(estado: string): estado is EstadoAba {
  return Object.hasOwn(ROTULOS, estado);
}

/** A state this page does not know yet is shown by its own name rather than hidden. */
export function rotuloDoEstado(estado: string): string {
  return ehEstado(estado) ? ROTULOS[estado] : estado;
}

export function textoDaArea(estado: string): string {
  return ehEstado(estado) ? TEXTOS_AREA[estado] : "";
}
