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

/**
 * Words for a challenge on the host's own sign-in (the channel's), which the app has no way to
 * answer: the page's sign-in may have passed its stages, but the channel still cannot open.
 */
export function textoDoDesafio(desafio: string): string {
  if (desafio === "totp") {
    return "Seu painel aceitou o código, mas o canal do aplicativo também pede a verificação em duas etapas, e o aplicativo ainda não consegue respondê-la. Fale com quem administra o MIRU na sua empresa para liberar a entrada deste computador.";
  }
  if (desafio === "empresa") {
    return "Seu e-mail está em mais de uma empresa, e o canal do aplicativo ainda não consegue perguntar qual. Fale com quem administra o MIRU na sua empresa para liberar a entrada deste computador.";
  }
  return "O servidor pediu ao aplicativo uma verificação que ele ainda não consegue fazer. Fale com quem administra o MIRU na sua empresa.";
}

export const SEM_APLICATIVO = "Esta janela não conseguiu falar com o aplicativo. Feche o MIRU e abra de novo.";
