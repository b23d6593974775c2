import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";

/**
 * One MSW server for every test; each test adds its own handlers. The login screen
 * asks for recovery availability whenever it appears, so that question has a default.
 */
export const servidor = setupServer(http.get("/v1/auth/recuperar", () => HttpResponse.json({ ligada: false })));
