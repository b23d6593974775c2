export const CORES_DE_AVATAR = 8;

/** The same name always gets the same of the eight avatar colours. */
export function corPorNome(nome: string): number {
  let hash = 0;
  for (let i = 0; i < nome.length; i++) {
    hash = (hash * 31 + nome.charCodeAt(i)) >>> 0;
  }
  return hash % CORES_DE_AVATAR;
}
