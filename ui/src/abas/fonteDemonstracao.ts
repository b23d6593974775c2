import type { Aba, FonteAbas } from "../plataforma/abas";

export const PEDINDO_QR_APOS_MS = 900;
export const NO_AR_APOS_MS = 2600;

/** Plays the host's part in a plain browser, so the page can be seen and tried without it. */
export function criarFonteDemonstracao(): FonteAbas {
  let abas: Aba[] = [
    { contaId: "conta-01", apelido: "Vendas 01", estado: "no_ar", ativa: true, cor: 0, numero: "+5511900000001" },
    { contaId: "conta-02", apelido: "Vendas 02", estado: "pedindo_qr", ativa: false, cor: 1 },
    { contaId: "conta-03", apelido: "Suporte", estado: "conectando", ativa: false, cor: 2 },
    { contaId: "conta-04", apelido: "+55 11 90000-0004", estado: "caiu", ativa: false, cor: 3 },
  ];
  let contador = 5;
  const ouvintes = new Set<(abas: Aba[]) => void>();

  const copia = () => abas.map((aba) => ({ ...aba }));
  const anunciar = () => {
    for (const ouvinte of ouvintes) ouvinte(copia());
  };
  const marcarAtiva = (contaId: string | undefined) => {
    const alvo = abas.some((aba) => aba.contaId === contaId) ? contaId : abas[0]?.contaId;
    abas = abas.map((aba) => ({ ...aba, ativa: aba.contaId === alvo }));
  };
  const mudarEstado = (contaId: string, estado: Aba["estado"]) => {
    if (!abas.some((aba) => aba.contaId === contaId)) return;
    abas = abas.map((aba) => (aba.contaId === contaId ? { ...aba, estado } : aba));
    anunciar();
  };

  return {
    listar: async () => copia(),
    async ativar(contaId) {
      marcarAtiva(contaId);
      anunciar();
    },
    async adicionar() {
      const contaId = `conta-0${contador}`;
      const usadas = new Set(abas.map((aba) => aba.cor));
      const cor = [0, 1, 2, 3, 4, 5, 6, 7].find((c) => !usadas.has(c)) ?? contador % 8;
      abas = [...abas, { contaId, apelido: `Numero novo ${contador}`, estado: "conectando", ativa: false, cor }];
      contador++;
      marcarAtiva(contaId);
      anunciar();
      setTimeout(() => mudarEstado(contaId, "pedindo_qr"), PEDINDO_QR_APOS_MS);
      setTimeout(() => mudarEstado(contaId, "no_ar"), NO_AR_APOS_MS);
    },
    async abrirNumero(contaId, apelido) {
      if (!abas.some((aba) => aba.contaId === contaId)) {
        abas = [...abas, { contaId, apelido, estado: "conectando", ativa: false }];
        setTimeout(() => mudarEstado(contaId, "no_ar"), NO_AR_APOS_MS);
      }
      marcarAtiva(contaId);
      anunciar();
    },
    async remover(contaId) {
      const eraAtiva = abas.some((aba) => aba.contaId === contaId && aba.ativa);
      abas = abas.filter((aba) => aba.contaId !== contaId);
      if (eraAtiva) marcarAtiva(abas[0]?.contaId);
      anunciar();
    },
    async abrirConversa(contaId) {
      // The demonstration has no pages of its own: the tab comes forward, as the host's would.
      if (!abas.some((aba) => aba.contaId === contaId)) throw "numero nao esta aberto";
      marcarAtiva(contaId);
      anunciar();
    },
    async recarregar(contaId) {
      mudarEstado(contaId, "conectando");
      setTimeout(() => mudarEstado(contaId, "no_ar"), NO_AR_APOS_MS);
    },
    async colorir(contaId, cor) {
      abas = abas.map((aba) => (aba.contaId === contaId ? { ...aba, cor } : aba));
      anunciar();
    },
    async silenciar(contaId, por) {
      const hora = 60 * 60 * 1000;
      const silencio =
        por === "nao" ? undefined : { ate: por === "sempre" ? null : Date.now() + (por === "1h" ? 1 : 8) * hora };
      abas = abas.map((aba) => (aba.contaId === contaId ? { ...aba, silencio } : aba));
      anunciar();
    },
    async apelidar(contaId, apelido) {
      abas = abas.map((aba) => (aba.contaId === contaId ? { ...aba, apelido } : aba));
      anunciar();
    },
    async reordenar(ordem) {
      const porId = new Map(abas.map((aba) => [aba.contaId, aba]));
      const nomeadas = ordem.flatMap((id) => {
        const aba = porId.get(id);
        porId.delete(id);
        return aba ? [aba] : [];
      });
      abas = [...nomeadas, ...abas.filter((aba) => porId.has(aba.contaId))];
      anunciar();
    },
    aoAtualizar(callback) {
      ouvintes.add(callback);
      return () => ouvintes.delete(callback);
    },
    // Nothing outside the page raises notifications in the demonstration.
    aoPedirConversa: () => () => undefined,
    aoMudarZoom: () => () => undefined,
    aoPedirAtalhos: () => () => undefined,
  };
}
