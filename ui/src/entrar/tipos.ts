export interface Empresa {
  id: string;
  nome: string;
}

/** Answer of /v1/auth/login, /v1/auth/empresa and /v1/auth/totp: a token or the next stage. */
export interface RespostaLogin {
  accessToken?: unknown;
  desafio?: unknown;
  tokenDesafio?: unknown;
  empresas?: unknown;
}

export type Etapa =
  | { tipo: "credenciais" }
  | { tipo: "recuperar" }
  | { tipo: "empresa"; tokenDesafio: string; empresas: Empresa[] }
  | { tipo: "totp"; tokenDesafio: string };
