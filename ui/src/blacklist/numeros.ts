export const LIMITE_DO_ARQUIVO = 5000;

/** Numbers typed or read from a file: one per line, or separated by commas or semicolons. */
export function dividirNumeros(texto: string): string[] {
  return texto
    .split(/[\r\n,;]+/)
    .map((pedaco) => pedaco.trim())
    .filter((pedaco) => pedaco !== "");
}

/** What a Brazilian types: the digits without the country code 55 when what is left is a full national number. */
export function formaNacional(numeroE164: string): string {
  const digitos = numeroE164.replace(/\D/g, "");
  if (digitos.startsWith("55") && (digitos.length - 2 === 10 || digitos.length - 2 === 11)) return digitos.slice(2);
  return digitos;
}

const MOTIVOS: Readonly<Record<string, string>> = {
  palavra_chave: "pediu pelo WhatsApp",
  manual: "registro manual",
  importacao: "veio de arquivo",
  titular: "pedido do titular (LGPD)",
};

export const rotuloMotivo = (motivo: string) => (Object.hasOwn(MOTIVOS, motivo) ? MOTIVOS[motivo] : motivo);
