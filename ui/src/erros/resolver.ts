import { ehErroApi } from "../api/ErroApi";
import { catalogo, type EntradaCatalogo } from "./catalogo";

export interface ErroResolvido {
  titulo: string;
  solucao: string;
  nossoProblema: boolean;
  codigo: string;
  correlacaoId: string | null;
}

export const SEM_CONEXAO: ErroResolvido = {
  titulo: "Sem conexão com o servidor",
  solucao: "Confira sua internet e tente de novo. O que você digitou continua aqui na tela.",
  nossoProblema: false,
  codigo: "SEM_CONEXAO",
  correlacaoId: null,
};

export function entradaPorStatus(status: number): EntradaCatalogo {
  if (status === 0) return { titulo: SEM_CONEXAO.titulo, solucao: SEM_CONEXAO.solucao };
  if (status === 401) return { titulo: "Sua sessão expirou", solucao: "Entre de novo para continuar." };
  if (status === 403) {
    return {
      titulo: "Você não tem acesso a isto",
      solucao: "Peça ao administrador da sua empresa para liberar, ou entre com outro usuário.",
    };
  }
  if (status === 404) {
    return {
      titulo: "Não encontramos o que você procurava",
      solucao: "Pode ter sido excluído por outra pessoa. Atualize a página.",
    };
  }
  if (status === 408 || status === 429) {
    return { titulo: "O servidor demorou para responder", solucao: "Espere alguns segundos e tente de novo." };
  }
  if (status === 413) {
    return {
      titulo: "Arquivo grande demais",
      solucao: "Mande um arquivo menor: fotos, vídeos e áudios até 16 MB, documentos até 100 MB.",
    };
  }
  if (status === 415) {
    return {
      titulo: "Formato de arquivo não aceito",
      solucao: "Tente outro arquivo. O WhatsApp não aceita qualquer formato como mídia.",
    };
  }
  if (status >= 500) {
    return {
      titulo: "O servidor não conseguiu responder",
      solucao: "O problema é nosso, não seu. Nada foi perdido: tente de novo em instantes.",
      nossoProblema: true,
    };
  }
  return { titulo: "Não foi possível concluir", solucao: "Confira os dados e tente de novo." };
}

/** Turns anything thrown into the words of the error box; the server's own title is never shown. */
export function resolverErro(erro: unknown): ErroResolvido {
  if (!ehErroApi(erro)) return SEM_CONEXAO;
  const entrada = Object.hasOwn(catalogo, erro.codigo) ? catalogo[erro.codigo] : entradaPorStatus(erro.status);
  const correlacaoId = erro.problema.correlacaoId;
  return {
    titulo: entrada.titulo,
    solucao: entrada.solucao,
    nossoProblema: entrada.nossoProblema ?? erro.status >= 500,
    codigo: erro.codigo,
    correlacaoId: typeof correlacaoId === "string" ? correlacaoId : null,
  };
}

/** The form fields the backend blamed, written for people: "/contato/nome" becomes "contato › nome". */
export function camposDoErro(erro: unknown): string[] {
  if (!ehErroApi(erro) || !Array.isArray(erro.problema.erros)) return [];
  return erro.problema.erros
    .map((item: unknown) => {
      const campo = typeof item === "object" && item !== null ? (item as { campo?: unknown }).campo : "";
      return String(campo ?? "")
        .replace(/^\//, "")
        .replaceAll("/", " › ");
    })
    .filter((campo) => campo !== "");
}
