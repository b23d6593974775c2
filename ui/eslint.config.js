import js from "@eslint/js";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import importX from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

/**
 * Folders that every feature may use: the API client, the query keys, the error widgets, the
 * formats, the theme and the other building blocks. They never import a feature.
 */
const comuns = ["api", "avatar", "consultas", "erros", "formato", "icones", "marca", "menu", "plataforma", "sessao", "tema", "telas", "testes"];

/**
 * Features: each owns its screens and its requests. Another folder reaches one only through its
 * `index.ts` (what it offers to the page) or its `api.ts` (its queries and mutations).
 */
const funcionalidades = [
  "abas",
  "atalhos",
  "blacklist",
  "canal",
  "casca",
  "entrar",
  "equipes",
  "inicio",
  "janela-login",
  "painel",
  "raiz",
  "splash",
  "usuarios",
  "ver-como",
];

// The test helpers mount the whole page, so they are the one shared folder that may.
const zonas = comuns
  .filter((pasta) => pasta !== "testes")
  .map((pasta) => ({
    target: `./src/${pasta}`,
    from: funcionalidades.map((f) => `./src/${f}`),
    message: "A shared folder does not depend on a feature.",
  }));

for (const alvo of funcionalidades) {
  for (const origem of funcionalidades) {
    if (alvo === origem) continue;
    zonas.push({
      target: `./src/${alvo}`,
      from: `./src/${origem}`,
      except: ["./index.ts", "./api.ts"],
      message: `Use what ${origem}/index.ts or ${origem}/api.ts offers.`,
    });
  }
}

export default tseslint.config(
  { ignores: ["dist", "node_modules", "e2e", "scripts", "*.config.*"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    // The rules of hooks proper; the compiler's stricter rules would flag patterns the page uses on purpose.
    plugins: { "import-x": importX, "react-hooks": reactHooks },
    settings: {
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: "./tsconfig.app.json" })],
    },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "import-x/no-self-import": "error",
      "import-x/no-restricted-paths": ["error", { zones: zonas }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    // Tests reach into the files they test and the helpers that stand in for the host.
    files: ["src/**/*.test.{ts,tsx}", "src/testes/**"],
    rules: { "import-x/no-restricted-paths": "off" },
  },
);
