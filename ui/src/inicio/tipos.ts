export type EstadoNumero = "conectado" | "conectando" | "precisa_conectar" | "banido";

export interface NumeroDoVendedor {
  id: string;
  rotulo: string;
  numeroE164?: string | null;
  estado: EstadoNumero | string;
  precisaDeAlguem?: boolean;
}

export interface Esperando {
  contaId: string;
  conversaId: string;
  desde: string;
  nome?: string | null;
  numeroE164?: string | null;
  rotulo: string;
}

export interface NotaPorCriterio {
  criterio: string;
  media: number | null;
  variacao: number | null;
}

export interface MinhaNota {
  dia: string;
  media: number | null;
  conversas: number;
  variacao: number | null;
  faltasConfirmadas: number;
  bolinhas: Array<number | null>;
  porCriterio: NotaPorCriterio[];
  melhorar?: { criterio: string; media: number | null; justificativa: string } | null;
  ultimosDias: Array<{ dia: string; media: number | null }>;
}

export interface RespostaInicio {
  visao: string;
  numeros: NumeroDoVendedor[];
  esperando: Esperando[];
  semLeitura: string[];
  minhaNota?: MinhaNota | null;
}

export interface AvisoOperacao {
  chave: string;
  titulo: string;
  texto: string;
  acao?: { para: string; texto: string } | null;
}
