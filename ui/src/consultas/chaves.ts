/** Every query key of the page, so that invalidations and tests name the same thing. */
export const chaves = {
  eu: (geracao: number) => ["me", geracao] as const,
  recuperacao: () => ["auth", "recuperar"] as const,
  inicio: () => ["inicio"] as const,
  avisosOperacao: () => ["avisos", "operacao"] as const,
  arquivo: (caminho: string) => ["arquivo", caminho] as const,
  contas: () => ["contas"] as const,
  metricasResumo: () => ["metricas", "resumo"] as const,
  metricasSerie: (contaId: string | null) => ["metricas", "serie", contaId] as const,
  optout: () => ["optout"] as const,
  usuarios: () => ["usuarios"] as const,
  exclusao: (id: string) => ["usuarios", id, "exclusao"] as const,
  equipes: () => ["equipes"] as const,
  movimento: (id: string) => ["movimento", id] as const,
  conversas: () => ["conversas"] as const,
};
