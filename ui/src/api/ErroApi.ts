/** What the backend said about a failure, plus the fields the client guarantees. */
export interface Problema {
  status: number;
  codigo: string;
  title: string;
  correlacaoId?: unknown;
  erros?: unknown;
  [campo: string]: unknown;
}

export class ErroApi extends Error {
  readonly problema: Problema;

  constructor(problema: Problema) {
    super(problema.title);
    this.name = "ErroApi";
    this.problema = problema;
  }

  get codigo(): string {
    return this.problema.codigo;
  }

  get status(): number {
    return this.problema.status;
  }
}

export function ehErroApi(valor: unknown): valor is ErroApi {
  return valor instanceof ErroApi;
}

export const TITULO_ATUALIZANDO = "Estamos atualizando o MIRU";
export const TITULO_RESPOSTA_INVALIDA = "O servidor respondeu algo que não entendemos";
