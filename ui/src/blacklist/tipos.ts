export interface EntradaBlacklist {
  id: string;
  numeroE164: string;
  motivo: string;
  detalhe?: string | null;
  registradoEm?: string | null;
}

export interface RespostaAdicao {
  registrados: number;
  jaExistiam: number;
  invalidos: unknown[];
}
