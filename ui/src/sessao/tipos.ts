import type { ClienteApi } from "../api/ClienteApi";

export interface Eu {
  usuario: { id: string; nome: string; tema?: "claro" | "escuro" | null };
  cliente?: { nome?: string };
  permissoes: string[];
  menu?: string[];
}

export interface Sessao {
  cliente: ClienteApi;
  eu: Eu | null;
  carregando: boolean;
  /** Set while the session could not be checked (no server, or it is being updated); retried by itself. */
  semServidor: SemServidor | null;
  pode(permissao: string): boolean;
  entrar(token: string): Promise<void>;
  sair(): Promise<void>;
}

export interface SemServidor {
  erro: unknown;
  tentando: boolean;
  tentarDeNovo(): void;
}
