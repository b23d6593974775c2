import { useMutation } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import type { ClienteApi } from "../api/ClienteApi";
import { aplicarTema, escolhaGuardada, EVENTO_TEMA, seguirSistema, temaEmVigor, type EscolhaTema } from "../tema/tema";
import type { Eu } from "./tipos";

export const EVENTO_TEMA_FALHOU = "miru:tema-falhou";

/** Applies the user's theme whenever the server's value changes; `ligado` false ignores it. */
export function useTemaDoServidor(eu: Eu | null, ligado = true): void {
  const temUsuario = eu !== null;
  const presente = ligado && temUsuario && "tema" in eu.usuario;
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

/**
 * While `ligado` (a user of one's own is logged in), every local theme change is saved to
 * their profile. Saves go one at a time, in order (one mutation scope); a change that is
 * still waiting when a newer one comes is dropped, so the last choice is what the server keeps.
 */
export function useTemaParaServidor(cliente: ClienteApi, ligado: boolean): void {
  const ultima = useRef(0);
  const envio = useMutation({
    scope: { id: "tema" },
    mutationFn: async ({ vez, escolha }: { vez: number; escolha: EscolhaTema }) => {
      if (vez !== ultima.current) return;
      await cliente.put("/v1/me/tema", { tema: escolha === "sistema" ? null : escolha });
    },
    onError: (erro) => {
      window.dispatchEvent(new CustomEvent(EVENTO_TEMA_FALHOU, { detail: erro }));
    },
  });
  const enviar = envio.mutate;
  useEffect(() => {
    if (!ligado) return;
    const mudou = () => {
      ultima.current += 1;
      enviar({ vez: ultima.current, escolha: escolhaGuardada() });
    };
    window.addEventListener(EVENTO_TEMA, mudou);
    return () => window.removeEventListener(EVENTO_TEMA, mudou);
  }, [ligado, enviar]);
}
