import type { Usuario } from "./tipos";

/** What a row may ask of its screen; one stable object, so that rows re-render only with their own data. */
export interface AcoesDaLinha {
  alterarPapel(usuario: Usuario, papel: string): Promise<void>;
  alterarStatus(usuario: Usuario, status: "ativo" | "bloqueado"): void;
  novaSenha(usuario: Usuario): void;
  resetarTotp(usuario: Usuario): void;
  excluir(usuario: Usuario): void;
  verComo(usuario: Usuario): void;
  /** Rejects with the backend's error, which the row shows under its select. */
  moverPara(usuario: Usuario, equipeId: string | null): Promise<void>;
}
