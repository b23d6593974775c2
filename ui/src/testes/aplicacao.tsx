import { render } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { ClienteApi } from "../api/ClienteApi";
import { Aplicacao } from "../Aplicacao";
import { criarCache } from "../iniciar";
import { criarAmbiente } from "../abas";
import type { PonteHost } from "../plataforma/ponteHost";
import type { Eu } from "../sessao/tipos";
import { servidor } from "./servidor";

export const TODAS_PERMISSOES = [
  "me:ler",
  "optout:ler",
  "optout:escrever",
  "optout:remover",
  "usuarios:ler",
  "usuarios:criar",
  "usuarios:escrever",
  "equipes:ler",
  "equipes:escrever",
  "equipes:mover",
  "metricas:ler",
  "contas:conectar",
  "contatos:escrever",
  "conversas:enviar",
];

export function usuario(campos: Partial<Eu> & { nome?: string; tema?: Eu["usuario"]["tema"] } = {}): Eu {
  const { nome = "Ana Souza", tema, ...resto } = campos;
  return {
    usuario: { id: "u-1", nome, ...(tema !== undefined ? { tema } : {}) },
    cliente: { nome: "Loja Azul" },
    permissoes: TODAS_PERMISSOES,
    ...resto,
  };
}

/** A backend whose refresh cookie is valid and whose /v1/me answers `eu`. */
export function sessaoValida(eu: Eu) {
  servidor.use(
    http.post("/v1/auth/refresh", () => HttpResponse.json({ accessToken: "tk" })),
    http.get("/v1/me", () => HttpResponse.json(eu)),
  );
}

/** A backend without a session: the refresh cookie is refused. */
export function semSessao() {
  servidor.use(http.post("/v1/auth/refresh", () => new HttpResponse(null, { status: 401 })));
}

export function renderizarAplicacao(rota = "/", { ponte = null }: { ponte?: PonteHost | null } = {}) {
  window.location.hash = `#${rota}`;
  const cache = criarCache();
  const cliente = new ClienteApi({ baseUrl: "" });
  const ambiente = criarAmbiente(ponte);
  const resultado = render(<Aplicacao cache={cache} cliente={cliente} ambiente={ambiente} />);
  return { ...resultado, cache, cliente, ambiente };
}
