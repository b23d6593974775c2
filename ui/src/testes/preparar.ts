import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { definirSistemaEscuro, instalarMidia } from "./midia";
import { servidor } from "./servidor";

// A loaded machine runs several suites at once: a screen's first render may take over a second.
configure({ asyncUtilTimeout: 3000 });

beforeAll(async () => {
  servidor.listen({ onUnhandledRequest: "error" });
  // The screens that load on demand, compiled before the first test waits for one of them
  // (compiling one inside a test's wait could outlast it).
  await Promise.all([
    import("../blacklist"),
    import("../equipes"),
    import("../usuarios"),
    import("../painel"),
    import("../janela-login/JanelaLogin"),
  ]);
});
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
