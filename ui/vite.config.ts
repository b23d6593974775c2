/// <reference types="vitest/config" />
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { fontesDaPagina } from "./scripts/fontes";

const pastaPublica = fileURLToPath(new URL("./public", import.meta.url));
// The desktop host forwards /v1 to the backend; in development Vite does it.
const backendDev = process.env.MIRU_CLIENTE_API_URL?.trim() || "http://127.0.0.1:8787";

export default defineConfig({
  // Relative addresses: the host serves the page from its own scheme, never from a web root.
  base: "./",
  plugins: [react(), fontesDaPagina(pastaPublica)],
  build: {
    target: "es2022",
    // Fonts and marks stay files of their own, as the host's file table expects.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: {
    proxy: { "/v1": { target: backendDev, changeOrigin: true } },
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/testes/preparar.ts"],
    restoreMocks: true,
  },
});
