import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const modulos = fileURLToPath(new URL("../node_modules", import.meta.url));

// Font packages may not export their package.json, so they are found by folder.
function pastaDoPacote(nome: string): string {
  return join(modulos, nome);
}

/** Font files of the page and their licences, taken from the font packages. */
export function arquivosDeFonte(): Array<{ origem: string; destino: string }> {
  const geist = pastaDoPacote("geist");
  const anton = pastaDoPacote("@fontsource/anton");
  return [
    { origem: join(geist, "dist/fonts/geist-sans/Geist-Variable.woff2"), destino: "geist-variavel.woff2" },
    { origem: join(geist, "dist/fonts/geist-mono/GeistMono-Variable.woff2"), destino: "geist-mono-variavel.woff2" },
    { origem: join(geist, "LICENSE.txt"), destino: "GEIST-LICENCA-OFL.txt" },
    { origem: join(anton, "files/anton-latin-400-normal.woff2"), destino: "anton-marca.woff2" },
    { origem: join(anton, "LICENSE"), destino: "ANTON-LICENCA-OFL.txt" },
  ];
}

/**
 * Copies the fonts into public/fontes before Vite reads the public folder, so that
 * the dev server and the build serve them from the same "./fontes/" path and the
 * fonts are never committed twice.
 */
export function fontesDaPagina(pastaPublica: string): Plugin {
  return {
    name: "miru-fontes",
    config() {
      const destino = join(pastaPublica, "fontes");
      mkdirSync(destino, { recursive: true });
      for (const arquivo of arquivosDeFonte()) copyFileSync(arquivo.origem, join(destino, arquivo.destino));
    },
  };
}
