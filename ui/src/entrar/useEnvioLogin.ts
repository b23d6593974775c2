import { useState } from "react";
import type { ClienteApi } from "../api/ClienteApi";
import { ehErroApi } from "../api/ErroApi";
import type { Empresa, Etapa, RespostaLogin } from "./tipos";

/**
 * The stage machine of a sign-in through the page path (`/v1/auth/…`): each answer either
 * completes it (`aoConcluir` gets the access token) or names the next stage.
 */
export function useEnvioLogin(inicial: Etapa, cliente: ClienteApi, aoConcluir: (accessToken: string) => Promise<void> | void) {
  const [etapa, setEtapa] = useState<Etapa>(inicial);
  const [erro, setErro] = useState<unknown>(null);
  const [ocupado, setOcupado] = useState(false);
  const [tentativas, setTentativas] = useState(0);
  // The e-mail of the last credentials sent: going back to them keeps it typed.
  const [email, setEmail] = useState("");

  async function enviar(caminho: string, corpo: object): Promise<void> {
    if ("email" in corpo && typeof corpo.email === "string") setEmail(corpo.email);
    setErro(null);
    setOcupado(true);
    try {
      const resposta = await cliente.post<RespostaLogin | null>(caminho, corpo);
      if (typeof resposta?.accessToken === "string") {
        // A new sign-in undoes a sign-out's stop on renewals (also in the login window).
        cliente.reabrirSessao();
        await aoConcluir(resposta.accessToken);
        return;
      }
      const tokenDesafio = resposta?.tokenDesafio;
      if (typeof tokenDesafio !== "string") return;
      if (resposta?.desafio === "empresa") {
        const empresas = Array.isArray(resposta.empresas) ? (resposta.empresas as Empresa[]) : [];
        setEtapa({ tipo: "empresa", tokenDesafio, empresas });
      } else if (resposta?.desafio === "totp") {
        setEtapa({ tipo: "totp", tokenDesafio });
      }
    } catch (falha) {
      setErro(falha);
      setTentativas((n) => n + 1);
      // An expired or refused challenge cannot be answered any more: back to the credentials.
      if (ehErroApi(falha) && falha.codigo === "DESAFIO_INVALIDO") setEtapa({ tipo: "credenciais" });
    } finally {
      setOcupado(false);
    }
  }

  function irPara(proxima: Etapa): void {
    setErro(null);
    setEtapa(proxima);
  }

  return { etapa, erro, ocupado, tentativas, email, enviar, irPara };
}
