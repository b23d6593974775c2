/**
 * The order after dropping `arrastada` on `alvo`: the dragged tab takes the target's
 * place and the tabs in between shift by one. Null when there is nothing to send.
 */
export function novaOrdem(ids: readonly string[], arrastada: string | null, alvo: string | null): string[] | null {
  if (arrastada === null || alvo === null || arrastada === alvo) return null;
  const posicaoAlvo = ids.indexOf(alvo);
  if (posicaoAlvo < 0 || !ids.includes(arrastada)) return null;
  const ordem = ids.filter((id) => id !== arrastada);
  ordem.splice(posicaoAlvo, 0, arrastada);
  return ordem;
}
