import { useEffect, useRef } from "react";
import type { ClienteApi } from "../api/ClienteApi";
import { aplicarTema, escolhaGuardada, EVENTO_TEMA, seguirSistema, temaEmVigor } from "../tema/tema";
import type { Eu } from "./tipos";

export const EVENTO_TEMA_FALHOU = "miru:tema-falhou";

/** Applies the user's theme whenever the server's value changes. */
export function useTemaDoServidor(eu: Eu | null): void {
  const temUsuario = eu !== null;
  const presente = temUsuario && "tema" in eu.usuario;
  const tema = eu?.usuario.tema;
  useEffect(() => {
    if (!presente || tema === undefined) return;
    if (tema === null) {
      if (escolhaGuardada() !== "sistema") seguirSistema();
      return;
    }
    if (tema !== temaEmVigor() || escolhaGuardada() === "sistema") aplicarTema(tema);
  }, [presente, tema]);
}

/** While a user is logged in, every local theme change is saved to their profile. */
export function useTemaParaServidor(cliente: ClienteApi, logado: boolean): void {
  const clienteRef = useRef(cliente);
  clienteRef.current = cliente;
  useEffect(() => {
    if (!logado) return;
    const enviar = () => {
      const escolha = escolhaGuardada();
      clienteRef.current.put("/v1/me/tema", { tema: escolha === "sistema" ? null : escolha }).catch((erro: unknown) => {
        window.dispatchEvent(new CustomEvent(EVENTO_TEMA_FALHOU, { detail: erro }));
      });
    };
    window.addEventListener(EVENTO_TEMA, enviar);
    return () => window.removeEventListener(EVENTO_TEMA, enviar);
  }, [logado]);
}
