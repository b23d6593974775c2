import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { HashRouter } from "react-router";
import type { ClienteApi } from "./api/ClienteApi";
import { Raiz } from "./raiz/Raiz";
import { ProvedorSessao } from "./sessao/ProvedorSessao";

interface Props {
  cache: QueryClient;
  cliente: ClienteApi;
}

export function Aplicacao({ cache, cliente }: Props) {
  return (
    <QueryClientProvider client={cache}>
      <HashRouter>
        <ProvedorSessao cliente={cliente}>
          <Raiz />
        </ProvedorSessao>
      </HashRouter>
    </QueryClientProvider>
  );
}
