/** "parou": the page's process ended too often and is reloaded only when the seller asks. */
export type EstadoAba = "conectando" | "pedindo_qr" | "no_ar" | "caiu" | "parou";

/** One open WhatsApp account, as the host reports it. */
export interface Aba {
  contaId: string;
  apelido: string;
  estado: EstadoAba | string;
  ativa: boolean;
  /** Unread messages the account's page shows; missing counts as 0. */
  naoLidas?: number;
  /** The number's own phone, "+" and digits, once its page reported it. */
  numero?: string;
  /** Why it dropped, while it is "caiu": "LOGOUT_REMOTO" or "BANIDO". */
  motivoSaida?: string;
  /** Why the page stopped, while it is "parou": "falha", "memoria" or "sem_resposta". */
  motivoParada?: string;
  /** "Número N" as the host gave it when the tab opened: the tray and the notices say the same. */
  numeroDeAbertura?: number;
  /** Its colour, an index into the palette (cores.ts). */
  cor?: number;
  /** Its WhatsApp page's text size, in percent (50 to 200). */
  zoom?: number;
  /** While its notices are quiet: until when (milliseconds since the epoch), or null until turned back on. */
  silencio?: { ate: number | null };
}

/** How long a number's notices stay quiet. */
export type Silencio = "1h" | "8h" | "sempre" | "nao";

/** Where the host moved the seller to another number by itself (a notification's click). */
export interface PedidoDeConversa {
  contaId?: string;
  origem?: "aviso" | "teclado" | string;
}

/** Where the tabs live: the desktop host, or the in-memory demonstration. */
export interface FonteAbas {
  listar(): Promise<Aba[]>;
  ativar(contaId: string): Promise<unknown>;
  adicionar(): Promise<unknown>;
  remover(contaId: string, deslogar: boolean): Promise<unknown>;
  apelidar(contaId: string, apelido: string): Promise<unknown>;
  reordenar(ordem: string[]): Promise<unknown>;
  /** Loads the account's page again (also one that stopped). */
  recarregar(contaId: string): Promise<unknown>;
  /** Brings the account's tab forward with one of its conversations open in its page. */
  abrirConversa(contaId: string, conversaId: string): Promise<unknown>;
  /** Opens that number's tab here (its page, its profile), named as given, when it has none. */
  abrirNumero(contaId: string, apelido: string): Promise<unknown>;
  colorir(contaId: string, cor: number): Promise<unknown>;
  silenciar(contaId: string, por: Silencio): Promise<unknown>;
  aoAtualizar(callback: (abas: Aba[]) => void): () => void;
  /** The host asks for the conversation area (a notification, the tray menu or its keys). */
  aoPedirConversa(callback: (pedido: PedidoDeConversa) => void): () => void;
  /** A number's text size changed by its keys, inside its page. */
  aoMudarZoom(callback: (contaId: string, zoom: number) => void): () => void;
  /** F1 or Ctrl+/ pressed inside an account's page, where this page could not hear it. */
  aoPedirAtalhos(callback: () => void): () => void;
}
