export interface ContaWhatsapp {
  id: string;
  rotulo: string;
  statusSessao: string;
}

export interface ItemResumo {
  contaId: string;
  rotulo: string;
  enviadas: number;
  respostas: number;
  taxaResposta: number | null;
  contatosNovos: number;
  falhas: number;
  optouts: number;
}

export interface DiaDaSerie {
  dia: string;
  enviadas: number;
  respostas: number;
  recebidas: number;
  contatosNovos: number;
  falhas: number;
  optouts: number;
}

export interface ItemSerie extends DiaDaSerie {
  contaId?: string;
}

export interface Lista<T> {
  itens: T[];
}
