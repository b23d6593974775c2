import { buscarInsistindo } from "./buscaInsistente";
import { ErroApi, TITULO_ATUALIZANDO, TITULO_RESPOSTA_INVALIDA, type Problema } from "./ErroApi";

export interface OpcoesCliente {
  baseUrl: string;
  aoRenovarToken?: (token: string | null) => void;
  caminhoRenovacao?: string;
}

export interface OpcoesBaixar {
  prazoMs?: number;
  tentarRenovar?: boolean;
}

type Metodo = "GET" | "POST" | "PATCH" | "PUT" | "DELETE";
type Renovacao = () => Promise<string | null>;

const STATUS_DE_ATUALIZACAO = new Set([404, 502, 503, 504, 520, 521, 522, 523, 524, 525, 526, 527]);

/** A proxy page in front of a backend that is being replaced: never JSON. */
function ehRespostaDeAtualizacao(resposta: Response): boolean {
  if (resposta.ok) return false;
  const tipo = resposta.headers.get("content-type") ?? "";
  return !tipo.includes("json") && STATUS_DE_ATUALIZACAO.has(resposta.status);
}

function ehObjeto(valor: unknown): valor is Record<string, unknown> {
  return typeof valor === "object" && valor !== null && !Array.isArray(valor);
}

function lerJson(texto: string): { valor: unknown; legivel: boolean } {
  if (texto === "") return { valor: null, legivel: true };
  try {
    return { valor: JSON.parse(texto), legivel: true };
  } catch {
    return { valor: null, legivel: false };
  }
}

const CHAVE_ENCERRADA = "miru-sessao-encerrada";

function lerEncerrada(): boolean {
  try {
    return globalThis.localStorage?.getItem(CHAVE_ENCERRADA) === "1";
  } catch {
    return false;
  }
}

function gravarEncerrada(sim: boolean): void {
  try {
    if (sim) globalThis.localStorage?.setItem(CHAVE_ENCERRADA, "1");
    else globalThis.localStorage?.removeItem(CHAVE_ENCERRADA);
  } catch {
    // Without storage the flag lasts for this page only.
  }
}

export class ClienteApi {
  private readonly baseUrl: string;
  private readonly aoRenovarToken?: (token: string | null) => void;
  private readonly caminhoRenovacao: string;
  private token: string | null = null;
  private renovando: Promise<boolean> | null = null;
  private atualizando = false;
  private renovacaoPropria: Renovacao | null = null;
  private perdaDeSessao: (() => void) | null = null;
  private reconectandoAgora = false;
  private encerrada = lerEncerrada();

  constructor(opcoes: OpcoesCliente) {
    this.baseUrl = opcoes.baseUrl;
    this.aoRenovarToken = opcoes.aoRenovarToken;
    this.caminhoRenovacao = opcoes.caminhoRenovacao ?? "/v1/auth/refresh";
  }

  get<T = unknown>(caminho: string): Promise<T> {
    return this.pedir("GET", caminho) as Promise<T>;
  }

  post<T = unknown>(caminho: string, corpo?: unknown): Promise<T> {
    return this.pedir("POST", caminho, corpo) as Promise<T>;
  }

  patch<T = unknown>(caminho: string, corpo?: unknown): Promise<T> {
    return this.pedir("PATCH", caminho, corpo) as Promise<T>;
  }

  put<T = unknown>(caminho: string, corpo?: unknown): Promise<T> {
    return this.pedir("PUT", caminho, corpo) as Promise<T>;
  }

  excluir<T = unknown>(caminho: string, corpo?: unknown): Promise<T> {
    return this.pedir("DELETE", caminho, corpo) as Promise<T>;
  }

  definirToken(token: string | null): void {
    if (token !== null) this.reabrirSessao();
    this.token = token;
    this.aoRenovarToken?.(token);
  }

  get autenticado(): boolean {
    return this.token !== null;
  }

  get tokenAtual(): string | null {
    return this.token;
  }

  get emAtualizacao(): boolean {
    return this.atualizando;
  }

  /** True from a failed attempt until a later attempt reaches the server. */
  get reconectando(): boolean {
    return this.reconectandoAgora;
  }

  /**
   * A sign-out is final on this machine: nothing renews through the refresh cookie (which the
   * server may still honour when its logout failed) until a new sign-in, across restarts too.
   */
  encerrarSessao(): void {
    this.encerrada = true;
    this.token = null;
    gravarEncerrada(true);
    this.aoRenovarToken?.(null);
  }

  /** A sign-in that succeeded: renewals may go again. */
  reabrirSessao(): void {
    if (!this.encerrada) return;
    this.encerrada = false;
    gravarEncerrada(false);
  }

  get sessaoEncerrada(): boolean {
    return this.encerrada;
  }

  /**
   * Tells the server that session is over, by its token; true when the server has forgotten it
   * (an answer of 2xx, or 401: it never knew it or already forgot), false when it must be sent again.
   */
  async avisarSaida(token: string | null): Promise<boolean> {
    try {
      const resposta = await fetch(this.endereco("/v1/auth/logout"), {
        method: "POST",
        credentials: "include",
        headers: token === null ? {} : { authorization: `Bearer ${token}` },
      });
      return resposta.ok || resposta.status === 401;
    } catch {
      return false;
    }
  }

  aoPerderSessao(callback: (() => void) | null): void {
    this.perdaDeSessao = callback;
  }

  definirRenovacao(renovacao: Renovacao | null): void {
    this.renovacaoPropria = renovacao;
  }

  get renovacao(): Renovacao | null {
    return this.renovacaoPropria;
  }

  private endereco(caminho: string): string {
    return this.baseUrl + caminho;
  }

  private buscar(caminho: string, opcoes: RequestInit): Promise<Response> {
    return buscarInsistindo(this.endereco(caminho), opcoes, (sim) => {
      this.reconectandoAgora = sim;
    });
  }

  private cabecalhoDeAcesso(): Record<string, string> {
    return this.token === null ? {} : { authorization: `Bearer ${this.token}` };
  }

  private erroDeAtualizacao(status: number): ErroApi {
    this.atualizando = true;
    return new ErroApi({ status, codigo: "MIRU_ATUALIZANDO", title: TITULO_ATUALIZANDO });
  }

  private async pedir(metodo: Metodo, caminho: string, corpo?: unknown, podeRenovar = true): Promise<unknown> {
    const cabecalhos = this.cabecalhoDeAcesso();
    let envio: BodyInit | undefined;
    if (corpo instanceof FormData) {
      envio = corpo;
    } else if (corpo !== undefined) {
      cabecalhos["content-type"] = "application/json";
      envio = JSON.stringify(corpo);
    }
    const resposta = await this.buscar(caminho, {
      method: metodo,
      credentials: "include",
      headers: cabecalhos,
      body: envio,
    });

    if (ehRespostaDeAtualizacao(resposta)) throw this.erroDeAtualizacao(resposta.status);

    if (resposta.status === 401 && this.token !== null && podeRenovar) {
      if (await this.renovarSessao()) return this.pedir(metodo, caminho, corpo, false);
    }

    if (resposta.status === 204) {
      this.atualizando = false;
      return undefined;
    }

    const { valor, legivel } = lerJson(await resposta.text());

    if (!resposta.ok) {
      const problema = ehObjeto(valor) ? valor : {};
      this.atualizando = problema.codigo === "SESSOES_FORA_DO_AR";
      throw new ErroApi({
        ...problema,
        status: (problema.status as number | undefined) ?? resposta.status,
        codigo: (problema.codigo as string | undefined) ?? "ERRO",
        title: (problema.title as string | undefined) ?? "Não foi possível concluir",
      } as Problema);
    }

    if (!legivel) {
      throw new ErroApi({ status: resposta.status, codigo: "RESPOSTA_INVALIDA", title: TITULO_RESPOSTA_INVALIDA });
    }

    this.atualizando = false;
    return valor;
  }

  /** One refresh request through the cookie; null when the cookie is not (or no longer) valid. */
  async tokenPeloCookie(): Promise<string | null> {
    const resposta = await this.buscar(this.caminhoRenovacao, {
      method: "POST",
      credentials: "include",
      headers: { "x-quorvel-csrf": "1" },
    });
    if (ehRespostaDeAtualizacao(resposta)) throw this.erroDeAtualizacao(resposta.status);
    if (resposta.status >= 500) {
      throw new ErroApi({ status: resposta.status, codigo: "ERRO", title: "Não foi possível renovar a sessão agora" });
    }
    if (!resposta.ok) return null;
    const { valor } = lerJson(await resposta.text());
    const token = ehObjeto(valor) ? valor.accessToken : undefined;
    if (typeof token !== "string" || token === "") {
      throw new ErroApi({ status: resposta.status, codigo: "RESPOSTA_INVALIDA", title: TITULO_RESPOSTA_INVALIDA });
    }
    this.atualizando = false;
    return token;
  }

  /** Single flight: every caller during a renewal shares it. */
  renovarSessao(): Promise<boolean> {
    if (this.renovando) return this.renovando;
    const renovacao = this.renovarUmaVez();
    this.renovando = renovacao;
    const liberar = () => {
      if (this.renovando === renovacao) this.renovando = null;
    };
    renovacao.then(liberar, liberar);
    return renovacao;
  }

  private async renovarUmaVez(): Promise<boolean> {
    if (this.encerrada) return false;
    const propria = this.renovacaoPropria;
    let token: string | null;
    if (propria) {
      try {
        token = await propria();
      } catch {
        this.definirToken(null);
        this.levantarPerdaDeSessao();
        return false;
      }
    } else {
      token = await this.tokenPeloCookie();
    }
    this.definirToken(token);
    if (token === null) this.levantarPerdaDeSessao();
    return token !== null;
  }

  private levantarPerdaDeSessao(): void {
    // A backend that is being updated answers oddly; that must not log anyone out.
    if (!this.atualizando) this.perdaDeSessao?.();
  }

  async baixar(caminho: string, { prazoMs, tentarRenovar = true }: OpcoesBaixar = {}): Promise<Blob> {
    const controle = prazoMs === undefined ? null : new AbortController();
    const relogio = controle ? setTimeout(() => controle.abort(), prazoMs) : undefined;
    try {
      const resposta = await this.buscar(caminho, {
        method: "GET",
        credentials: "include",
        headers: this.cabecalhoDeAcesso(),
        signal: controle?.signal,
      });
      if (resposta.status === 401 && tentarRenovar && (await this.renovarSessao())) {
        return this.baixar(caminho, { prazoMs, tentarRenovar: false });
      }
      if (!resposta.ok) {
        throw new ErroApi({ status: resposta.status, codigo: "DOWNLOAD", title: "Não foi possível baixar o arquivo" });
      }
      return await resposta.blob();
    } finally {
      clearTimeout(relogio);
    }
  }
}
