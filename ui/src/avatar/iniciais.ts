/** Two letters for the avatar; a phone number ("+55 11 …") shows its last two digits. */
export function iniciais(nome: string): string {
  const limpo = nome.trim();
  if (limpo.startsWith("+")) return limpo.slice(-2);
  return limpo
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((palavra) => palavra[0].toLocaleUpperCase("pt-BR"))
    .join("");
}
