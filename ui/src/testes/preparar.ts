import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { definirSistemaEscuro, instalarMidia } from "./midia";
import { servidor } from "./servidor";

beforeAll(() => servidor.listen({ onUnhandledRequest: "error" }));
afterAll(() => servidor.close());

beforeEach(() => {
  instalarMidia();
  definirSistemaEscuro(false);
});

afterEach(() => {
  cleanup();
  servidor.resetHandlers();
  localStorage.clear();
  document.documentElement.removeAttribute("data-tema");
  window.location.hash = "";
  delete window.miruHost;
});
