export interface Usuario {
  id: string;
  nome: string;
  email: string;
  papel: string;
  status: string;
  equipeId: string | null;
  totpAtivo: boolean;
  ultimoLoginEm: string | null;
  podeAlterar: boolean;
  podeExcluir: boolean;
  podeVerComo: boolean;
}

export interface RespostaUsuarios {
  itens: Usuario[];
  papeisAtribuiveis?: string[];
}

export interface PreviaExclusao {
  numeros: Array<{ id: string; rotulo: string }>;
  destinos: Array<{ id: string; nome: string }>;
  contatosNaCarteira: number;
}

export interface PreviaMovimento {
  numeros: Array<{ rotulo: string }>;
}
