import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";

/**
 * One MSW server for every test; each test adds its own handlers. Questions that a
 * screen asks whenever it appears have quiet defaults: the login screen's recovery
 * availability, a home screen with nobody waiting and no notices, contacts
 * without photos, and empty lists on the management screens.
 */
export const servidor = setupServer(
  http.get("/v1/auth/recuperar", () => HttpResponse.json({ ligada: false })),
  http.get("/v1/inicio", () => HttpResponse.json({ visao: "meu_dia", numeros: [], esperando: [], semLeitura: [] })),
  http.get("/v1/avisos-operacao", () => HttpResponse.json({ itens: [] })),
  http.get("/v1/conversas/canais/:conta/conversas/:conversa/foto", () =>
    HttpResponse.json({ codigo: "NAO_ENCONTRADO" }, { status: 404 }),
  ),
  http.get("/v1/optout", () => HttpResponse.json({ itens: [] })),
  http.get("/v1/usuarios", () => HttpResponse.json({ itens: [] })),
  http.get("/v1/equipes", () => HttpResponse.json({ itens: [] })),
);
