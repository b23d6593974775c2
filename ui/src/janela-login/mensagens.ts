/** The host's reply to one login message. */
export interface RespostaHost {
  ok: boolean;
  desafio?: string;
  mensagem?: string;
}

declare global {
  interface Window {
    chrome?: { webview?: { postMessage(mensagem: unknown): void } };
    miruLoginResposta?: (resposta: RespostaHost) => void;
  }
}

export interface DadosLogin {
  email: string;
  senha: string;
  manter: boolean;
}

/** The host reads the message only as a string, so it travels as JSON text. */
export function mensagemDeLogin(dados: DadosLogin): string {
  return JSON.stringify({ tipo: "miru:login", dados });
}

/** Words for a second step that this window cannot ask for. */
export function textoDoDesafio(desafio: string): string {
  if (desafio === "totp") {
    return "Sua conta pede o código de verificação em duas etapas, e esta janela ainda não consegue pedi-lo. Fale com quem administra o MIRU na sua empresa para liberar a entrada por aqui.";
  }
  if (desafio === "empresa") {
    return "Seu e-mail está cadastrado em mais de uma empresa, e esta janela ainda não consegue perguntar qual. Fale com quem administra o MIRU na sua empresa.";
  }
  return "O servidor pediu uma verificação que esta janela ainda não consegue fazer. Fale com quem administra o MIRU na sua empresa.";
}

export const SEM_APLICATIVO = "Esta janela não conseguiu falar com o aplicativo. Feche o MIRU e abra de novo.";
