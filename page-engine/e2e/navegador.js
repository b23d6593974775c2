// Debian's chromium driven by playwright-core: never a downloaded browser, always a
// fresh temporary profile.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.MIRU_CHROMIUM ?? '/usr/bin/chromium';

export async function abrirChromium() {
  const perfil = await mkdtemp(join(tmpdir(), 'miru-page-engine-'));
  const contexto = await chromium.launchPersistentContext(perfil, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1200, height: 760 },
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync'
    ]
  });
  return {
    contexto,
    fechar: async () => {
      await contexto.close();
      await rm(perfil, { recursive: true, force: true });
    }
  };
}
