export interface Equipe {
  id: string;
  nome: string;
  pessoas: number;
  numeros: number;
  arquivadaEm?: string | null;
}

export const LIMITE_NOME_EQUIPE = 60;
