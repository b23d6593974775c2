// Renders marca/miru-icone-app.svg into the 256 px PNG that e-mails use (they rarely
// show SVG). Run by hand after changing the mark: node scripts/gerar-marca-email.mjs
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const pasta = fileURLToPath(new URL("../public/marca/", import.meta.url));
const svg = readFileSync(`${pasta}miru-icone-app.svg`, "utf8");
const navegador = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
try {
  const pagina = await navegador.newPage({ viewport: { width: 256, height: 256 } });
  await pagina.setContent(`<body style="margin:0;background:transparent">${svg.replace('width="128" height="128"', 'width="256" height="256"')}</body>`);
  await pagina.locator("svg").screenshot({ path: `${pasta}miru-email.png`, omitBackground: true });
} finally {
  await navegador.close();
}
