import type { Usuario } from "./tipos";

/** What a row may ask of its screen; one stable object, so that rows re-render only with their own data. */
export interface AcoesDaLinha {
  alterarStatus(usuario: Usuario, status: "ativo" | "bloqueado"): void;
  novaSenha(usuario: Usuario): void;
  resetarTotp(usuario: Usuario): void;
  excluir(usuario: Usuario): void;
  verComo(usuario: Usuario): void;
  /** A row's own request failed: the screen's error box shows it where the seller looks. */
  falhou(erro: unknown): void;
}
