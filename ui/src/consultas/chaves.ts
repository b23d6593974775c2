/** Every query key of the page, so that invalidations and tests name the same thing. */
export const chaves = {
  eu: (geracao: number) => ["me", geracao] as const,
  recuperacao: () => ["auth", "recuperar"] as const,
};
