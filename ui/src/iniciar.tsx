import { QueryClient } from "@tanstack/react-query";
import { lazy, StrictMode, Suspense } from "react";
import { createRoot, type Root } from "react-dom/client";
import { ClienteApi } from "./api/ClienteApi";
import { Aplicacao } from "./Aplicacao";
import { criarAmbiente } from "./abas";
import { lerPonte } from "./plataforma/ponteHost";

// The login window is a page of its own: the shell's start never parses it.
const JanelaLogin = lazy(() => import("./janela-login/JanelaLogin").then((m) => ({ default: m.JanelaLogin })));

export function criarCache(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { retry: false, refetchOnWindowFocus: false } } });
}

/** Empty as shipped: the page reaches the backend through its own origin. */
const BASE_API: string = import.meta.env.VITE_MIRU_API_BASE ?? "";

export function iniciar(documento: Document = document): Root {
  const cache = criarCache();
  const cliente = new ClienteApi({ baseUrl: BASE_API });
  const raiz = documento.getElementById("raiz");
  if (!raiz) throw new Error("elemento #raiz ausente");
  const ponte = lerPonte();
  // The host's login window loads this same document and says so through the bridge.
  const pagina =
    ponte?.janela === "login" ? (
      <Suspense fallback={null}>
        <JanelaLogin cliente={cliente} />
      </Suspense>
    ) : (
      <Aplicacao cache={cache} cliente={cliente} ambiente={criarAmbiente(ponte)} />
    );
  const raizReact = createRoot(raiz);
  raizReact.render(<StrictMode>{pagina}</StrictMode>);
  return raizReact;
}
