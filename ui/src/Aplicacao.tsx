import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { HashRouter } from "react-router";
import type { ClienteApi } from "./api/ClienteApi";
import { LimiteDeFalha } from "./erros/LimiteDeFalha";
import { ContextoAmbiente, type Ambiente } from "./plataforma/ambiente";
import { Raiz } from "./raiz/Raiz";
import { ProvedorSessao } from "./sessao/ProvedorSessao";
import { TemaComServidor } from "./sessao/TemaComServidor";
import { ProvedorVerComo } from "./ver-como/ProvedorVerComo";

interface Props {
  cache: QueryClient;
  cliente: ClienteApi;
  ambiente: Ambiente;
}

export function Aplicacao({ cache, cliente, ambiente }: Props) {
  return (
    <ContextoAmbiente.Provider value={ambiente}>
      <QueryClientProvider client={cache}>
        <HashRouter>
          <ProvedorSessao cliente={cliente}>
            <ProvedorVerComo>
              <TemaComServidor />
              {/* The last line: whatever else throws, the window shows why and a way back. */}
              <LimiteDeFalha oQue="O MIRU">
                <Raiz />
              </LimiteDeFalha>
            </ProvedorVerComo>
          </ProvedorSessao>
        </HashRouter>
      </QueryClientProvider>
    </ContextoAmbiente.Provider>
  );
}
