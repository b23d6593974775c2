// The app bridge exactly as the desktop host injects it: src/plataforma/ponte-do-app/ composed
// the way plataforma/ponte_do_app.cpp composes it, PONTE(janela, protocolo, CANAL).
import { readFileSync } from "node:fs";

const PASTA = new URL("../../src/plataforma/ponte-do-app/", import.meta.url);
const ler = (nome) => readFileSync(new URL(nome, PASTA), "utf8");

/** `canal` is "gtk" or "webview2"; `protocolo` is the one the page is served on here. */
export function scriptDaPonteDoApp(canal, janela, protocolo) {
  return `${ler("ponte-do-app.js")}(${JSON.stringify(janela)}, ${JSON.stringify(protocolo)}, ${ler(`canal-${canal}.js`)});\n`;
}
