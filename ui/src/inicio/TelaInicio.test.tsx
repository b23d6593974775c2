import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderizarAplicacao, sessaoValida, TODAS_PERMISSOES, usuario } from "../testes/aplicacao";
import { ponteFalsa } from "../testes/ponteFalsa";
import { servidor } from "../testes/servidor";
import type { Esperando, MinhaNota, RespostaInicio } from "./tipos";

const AGORA = Date.now();
const haSegundos = (s: number) => new Date(AGORA - s * 1000).toISOString();

function esperando(campos: Partial<Esperando> = {}): Esperando {
  return { contaId: "c1", conversaId: "v1", desde: haSegundos(600), nome: "Bruna Lima", numeroE164: "+5511988887777", rotulo: "Loja Centro", ...campos };
}

function inicio(campos: Partial<RespostaInicio> = {}): RespostaInicio {
  return { visao: "meu_dia", numeros: [], esperando: [], semLeitura: [], ...campos };
}

function responderInicio(resposta: RespostaInicio | (() => Response)) {
  servidor.use(http.get("/v1/inicio", typeof resposta === "function" ? resposta : () => HttpResponse.json(resposta)));
}

/** The company view's sources, quiet: one connected number and nothing measured. */
function empresaQuieta() {
  servidor.use(
    http.get("/v1/contas-whatsapp", () => HttpResponse.json({ itens: [{ id: "n1", rotulo: "Loja", statusSessao: "ATIVA" }] })),
    http.get("/v1/metricas/resumo", () => HttpResponse.json({ itens: [] })),
    http.get("/v1/metricas", () => HttpResponse.json({ itens: [] })),
  );
}

beforeEach(() => {
  // jsdom has no object URLs.
  URL.createObjectURL = vi.fn(() => "blob:foto");
  URL.revokeObjectURL = vi.fn();
});

describe("choice of view", () => {
  it.each([
    { caso: "visao geral", resposta: () => HttpResponse.json(inicio({ visao: "geral" })), empresa: true, meusNumeros: false },
    { caso: "meu_dia", resposta: () => HttpResponse.json(inicio()), empresa: false, meusNumeros: true },
    { caso: "another personal view", resposta: () => HttpResponse.json(inicio({ visao: "equipe" })), empresa: false, meusNumeros: false },
  ])("$caso", async ({ resposta, empresa, meusNumeros }) => {
    empresaQuieta();
    responderInicio(resposta);
    sessaoValida(usuario());
    renderizarAplicacao("/");
    if (empresa) {
      expect(await screen.findByRole("heading", { level: 1, name: "Olá, Loja Azul" })).toBeInTheDocument();
      expect(screen.queryByRole("region", { name: "Esperando resposta" })).toBeNull();
    } else {
      expect(await screen.findByRole("region", { name: "Esperando resposta" })).toBeInTheDocument();
      expect(screen.getByRole("heading", { level: 1, name: "Início" })).toBeInTheDocument();
    }
    expect(screen.queryByRole("heading", { name: "Meus números" }) !== null).toBe(meusNumeros);
  });

  it.each([
    { caso: "answered 500", resposta: () => HttpResponse.json({ codigo: "ERRO_INTERNO", correlacaoId: "corr-77" }, { status: 500 }) },
    { caso: "answered 503", resposta: () => HttpResponse.json({ codigo: "INDISPONIVEL", correlacaoId: "corr-77" }, { status: 503 }) },
  ])("a first load $caso shows the error box with a retry, not a greeting over nothing", async ({ resposta }) => {
    let pedidos = 0;
    responderInicio(() => (++pedidos === 1 ? resposta() : HttpResponse.json(inicio())));
    empresaQuieta();
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const caixa = await screen.findByRole("alert");
    expect(within(caixa).getByRole("button", { name: "Tentar de novo" })).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: /^Olá/ })).toBeNull();
    expect(screen.queryByRole("region", { name: "Esperando resposta" })).toBeNull();
    await userEvent.click(within(caixa).getByRole("button", { name: "Tentar de novo" }));
    expect(await screen.findByRole("region", { name: "Esperando resposta" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a failed refresh keeps the seller's day on screen", async () => {
    let pedidos = 0;
    responderInicio(() => (++pedidos === 1 ? HttpResponse.json(inicio()) : HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 })));
    empresaQuieta();
    sessaoValida(usuario());
    const { cache } = renderizarAplicacao("/");
    await screen.findByRole("region", { name: "Esperando resposta" });
    await act(() => cache.refetchQueries({ queryKey: ["inicio"] }));
    expect(pedidos).toBe(2);
    expect(cache.getQueryState(["inicio"])?.status).toBe("error");
    const campo = screen.getByRole("region", { name: "Esperando resposta" });
    expect(screen.queryByRole("heading", { level: 1, name: "Olá, Loja Azul" })).toBeNull();
    // The failure is told beside the list, and the list says it is not current.
    expect(within(await screen.findByRole("alert")).getByRole("button", { name: "Tentar de novo" })).toBeInTheDocument();
    expect(within(campo).getByText(/sem atualizar: os tempos são daquela hora/)).toBeInTheDocument();
  });

  it("a list that is not current stops its clock at its answer", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let pedidos = 0;
      responderInicio(() =>
        ++pedidos === 1
          ? HttpResponse.json(inicio({ esperando: [esperando({ desde: new Date(Date.now() - 600_000).toISOString() })] }))
          : HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }),
      );
      sessaoValida(usuario());
      const { cache } = renderizarAplicacao("/");
      const campo = await screen.findByRole("region", { name: "Esperando resposta" });
      expect(within(campo).getByText("10 min")).toBeInTheDocument();
      await act(() => cache.refetchQueries({ queryKey: ["inicio"] }));
      await act(async () => void vi.advanceTimersByTime(5 * 60_000));
      expect(within(campo).getByText("10 min")).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows the loading placeholder while the home is asked", async () => {
    responderInicio(() => new Promise<Response>(() => undefined) as unknown as Response);
    sessaoValida(usuario());
    renderizarAplicacao("/");
    expect(await screen.findByText("Carregando o início…")).toBeInTheDocument();
  });
});

describe("operation notices", () => {
  it("shows each notice, a notice with an action as a link to its route", async () => {
    responderInicio(inicio());
    servidor.use(
      http.get("/v1/avisos-operacao", () =>
        HttpResponse.json({
          itens: [
            { chave: "a", titulo: "Envios lentos", texto: "O WhatsApp está demorando.", acao: null },
            { chave: "b", titulo: "Número caiu", texto: "Reconecte a Loja Norte.", acao: { para: "/contas/n2", texto: "Reconectar" } },
          ],
        }),
      ),
    );
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const regiao = await screen.findByRole("region", { name: "O que precisa de atenção" });
    expect(regiao).toHaveTextContent("Envios lentos O WhatsApp está demorando.");
    expect(within(regiao).getAllByRole("alert").map((a) => a.textContent)).toEqual([
      "Envios lentos O WhatsApp está demorando.",
      "Número caiu Reconecte a Loja Norte.",
    ]);
    const link = within(regiao).getByRole("link");
    expect(link).toHaveAttribute("href", "#/contas/n2");
    expect(link).toHaveAttribute("title", "Reconectar");
    expect(link).toHaveTextContent("Número caiu Reconecte a Loja Norte.");
  });

  it("draws no region without notices", async () => {
    responderInicio(inicio());
    sessaoValida(usuario());
    renderizarAplicacao("/");
    await screen.findByRole("region", { name: "Esperando resposta" });
    expect(screen.queryByRole("region", { name: "O que precisa de atenção" })).toBeNull();
  });
});

describe("personal view", () => {
  it.each([
    { precisam: 0, texto: null },
    { precisam: 1, texto: "1 número precisa de você" },
    { precisam: 3, texto: "3 números precisam de você" },
  ])("with $precisam numbers in need, the alert line reads $texto", async ({ precisam, texto }) => {
    const numeros = Array.from({ length: 4 }, (_, i) => ({
      id: `n${i}`,
      rotulo: `N${i}`,
      numeroE164: null,
      estado: "conectado",
      precisaDeAlguem: i < precisam,
    }));
    responderInicio(inicio({ numeros }));
    sessaoValida(usuario());
    renderizarAplicacao("/");
    await screen.findByRole("region", { name: "Esperando resposta" });
    if (texto === null) {
      expect(screen.queryByText(/precisa/)).toBeNull();
    } else {
      const linha = screen.getByText(texto).closest("p")!;
      expect(within(linha).getByRole("link", { name: "Ver números" })).toHaveAttribute("href", "#/contas");
    }
  });

  it("says so when nobody is waiting", async () => {
    responderInicio(inicio());
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    expect(campo).toHaveTextContent("Nenhum cliente esperando. Quando alguém escrever e ninguém responder, aparece aqui.");
  });

  it("draws one bubble per waiting person, linked to the conversation, named by the fallback chain", async () => {
    responderInicio(
      inicio({
        esperando: [
          esperando({ contaId: "conta/1", conversaId: "55119@c.us", nome: "Bruna Lima", desde: haSegundos(45 * 60) }),
          esperando({ conversaId: "v2", nome: null, numeroE164: "+5511977776666", desde: haSegundos(3600) }),
          esperando({ conversaId: "v3", nome: "  ", numeroE164: null, desde: haSegundos(3 * 3600) }),
        ],
      }),
    );
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    const bolhas = within(campo).getAllByRole("link");
    expect(bolhas.map((b) => b.getAttribute("title"))).toEqual([
      "Bruna Lima · Loja Centro",
      "+5511977776666 · Loja Centro",
      "Contato · Loja Centro",
    ]);
    expect(bolhas[0]).toHaveAttribute("href", "#/conversa");
    expect(bolhas.map((b) => b.textContent)).toEqual(["BLBruna Lima45 min", "66+55119777766661 h 00", "CContato3 h 00"]);
    // One hour is halfway from the smallest bubble to full size; three hours are full, with the ring.
    const m = 48 / 148;
    const escala = (b: HTMLElement) => Number(/scale\(([\d.]+)\)/.exec(b.querySelector<HTMLElement>(".bolha-corpo")!.style.transform)![1]);
    expect(escala(bolhas[1])).toBeCloseTo(m + (1 - m) / 2, 2);
    expect(escala(bolhas[2])).toBe(1);
    expect(bolhas.map((b) => b.classList.contains("longa"))).toEqual([false, false, true]);
  });

  it("a bubble brings its number's tab forward in the conversation area", async () => {
    responderInicio(inicio({ esperando: [esperando({ contaId: "conta-02", conversaId: "v1", nome: "Bruna Lima" })] }));
    sessaoValida(usuario());
    const { ambiente } = renderizarAplicacao("/");
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    await userEvent.click(within(campo).getByRole("link", { name: /Bruna Lima/ }));
    await waitFor(() => expect(window.location.hash).toBe("#/conversa"));
    expect(screen.queryByRole("heading", { name: "Esta página não existe" })).toBeNull();
    const abas = await ambiente.fonteAbas.listar();
    expect(abas.find((aba) => aba.ativa)?.contaId).toBe("conta-02");
  });

  it("in the desktop client a bubble asks the host for its number's tab with that conversation open", async () => {
    responderInicio(inicio({ esperando: [esperando({ contaId: "conta-02", conversaId: "5511977776666@c.us", nome: "Bruna Lima" })] }));
    sessaoValida(usuario());
    const falsa = ponteFalsa({ abas_listar: [] });
    renderizarAplicacao("/", { ponte: falsa.ponte });
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    await userEvent.click(within(campo).getByRole("link", { name: /Bruna Lima/ }));
    await waitFor(() => expect(window.location.hash).toBe("#/conversa"));
    expect(falsa.chamadas.filter(([comando]) => comando === "aba_abrir_conversa")).toEqual([
      ["aba_abrir_conversa", { contaId: "conta-02", conversaId: "5511977776666@c.us" }],
    ]);
  });

  it("a bubble whose number has no tab here says so, stays on the home, and offers to open it", async () => {
    responderInicio(inicio({ esperando: [esperando({ contaId: "conta-09", conversaId: "v1", nome: "Bruna Lima", rotulo: "Loja Centro" })] }));
    sessaoValida(usuario());
    let aberta = false;
    const falsa = ponteFalsa({
      abas_listar: [],
      aba_abrir_conversa: () => {
        if (!aberta) throw "numero nao esta aberto";
        return null;
      },
      aba_abrir: () => {
        aberta = true;
        return null;
      },
    });
    renderizarAplicacao("/", { ponte: falsa.ponte });
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    await userEvent.click(within(campo).getByRole("link", { name: /Bruna Lima/ }));
    const aviso = await within(campo).findByRole("alert");
    expect(aviso).toHaveTextContent("O número Loja Centro não está aberto neste computador");
    expect(window.location.hash).toBe("#/");
    await userEvent.click(within(aviso).getByRole("button", { name: "Abrir Loja Centro aqui" }));
    await waitFor(() => expect(window.location.hash).toBe("#/conversa"));
    expect(falsa.comandos("aba_abrir")).toEqual([{ contaId: "conta-09", apelido: "Loja Centro" }]);
    expect(falsa.comandos("aba_abrir_conversa")).toHaveLength(2);
  });

  it("grows the bubbles in steps of the field's 30-second clock, with no animation in between", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      responderInicio(inicio({ esperando: [esperando({ conversaId: "v1", desde: haSegundos(3600) })] }));
      sessaoValida(usuario());
      renderizarAplicacao("/");
      const campo = await screen.findByRole("region", { name: "Esperando resposta" });
      const corpo = () => campo.querySelector<HTMLElement>(".bolha-corpo")!;
      const escala = () => Number(/scale\(([\d.]+)\)/.exec(corpo().style.transform)![1]);
      const antes = escala();
      expect(corpo().getAnimations?.() ?? []).toEqual([]);
      await act(() => vi.advanceTimersByTimeAsync(29_000));
      expect(escala()).toBe(antes);
      // Five steps later the circle has grown by about two pixels of its 148-px cell, and by whole
      // pixels only: a step that moves it by less changes nothing on screen.
      await act(() => vi.advanceTimersByTimeAsync(1_500 + 4 * 30_000));
      const m = 48 / 148;
      const pixels = (escala() - antes) * 148;
      expect(pixels).toBeCloseTo(Math.round(pixels), 6);
      expect(Math.abs(pixels - ((1 - m) * 150 * 148) / 7200)).toBeLessThanOrEqual(1);
      expect(pixels).toBeGreaterThan(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it("sizes the cells by the number of people", async () => {
    responderInicio(inicio({ esperando: Array.from({ length: 9 }, (_, i) => esperando({ conversaId: `v${i}` })) }));
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    expect(campo.querySelector<HTMLElement>(".bolhas")!.style.getPropertyValue("--celula")).toBe("140px");
  });
});

describe("contact photos", () => {
  it("downloads at most four at a time, once each, with a 20 s limit, and keeps the initials on failure", async () => {
    let abrir!: () => void;
    const portao = new Promise<void>((r) => (abrir = r));
    const pedidos: string[] = [];
    servidor.use(
      http.get("/v1/conversas/canais/:conta/conversas/:conversa/foto", async ({ params }) => {
        pedidos.push(String(params.conversa));
        await portao;
        return params.conversa === "v0"
          ? HttpResponse.json({ codigo: "NAO_ENCONTRADO" }, { status: 404 })
          : new HttpResponse(new Blob(["png"]), { headers: { "content-type": "image/png" } });
      }),
    );
    responderInicio(inicio({ esperando: Array.from({ length: 6 }, (_, i) => esperando({ conversaId: `v${i}`, nome: `Pessoa ${i}` })) }));
    sessaoValida(usuario());
    const { cliente, cache } = renderizarAplicacao("/");
    const baixar = vi.spyOn(cliente, "baixar");
    const campo = await screen.findByRole("region", { name: "Esperando resposta" });
    await waitFor(() => expect(pedidos).toHaveLength(4));
    await act(() => new Promise((r) => setTimeout(r, 150)));
    expect(pedidos).toHaveLength(4);

    abrir();
    await waitFor(() => expect(campo.querySelectorAll("img")).toHaveLength(5));
    expect(pedidos.sort()).toEqual(["v0", "v1", "v2", "v3", "v4", "v5"]);
    expect(baixar.mock.calls.map(([, opcoes]) => opcoes?.prazoMs)).toEqual(Array(6).fill(20_000));
    expect(within(campo).getAllByRole("link")[0]).toHaveTextContent("P0Pessoa 0");

    await act(() => cache.refetchQueries({ queryKey: ["inicio"] }));
    expect(pedidos).toHaveLength(6);
  });
});

const NOTA: MinhaNota = {
  dia: "2025-03-09",
  media: 6.4,
  conversas: 3,
  variacao: 0.5,
  faltasConfirmadas: 1,
  bolinhas: [8.2, 6.1, 3.9],
  porCriterio: [
    { criterio: "objecoes", media: 5.5, variacao: -0.3 },
    { criterio: "escuta", media: 8, variacao: 0 },
  ],
  melhorar: { criterio: "objecoes", media: 5.5, justificativa: "Cliente disse que estava caro e a conversa parou." },
  ultimosDias: [
    { dia: "2025-03-08", media: 7.1 },
    { dia: "2025-03-07", media: null },
  ],
};

describe("score card", () => {
  it("shows the day's score, its parts and the days before", async () => {
    responderInicio(inicio({ minhaNota: NOTA }));
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const cartao = await screen.findByRole("region", { name: "Minha nota" });
    for (const texto of [
      "conversas de 09/03, avaliadas pela IA de madrugada",
      "6,4de 10",
      "3 conversas",
      "↑ 0,5 contra a sua semana",
      "1 falta grave confirmada",
      "uma bolinha por conversa: 1 boas, 1 médias, 1 abaixo de 5",
      "Objeções5,5↓ 0,3",
      "Escuta8,0= 0,0",
      "Onde dá para melhorarObjeções · 5,5Cliente disse que estava caro e a conversa parou.Trecho de uma conversa sua",
      "Últimos dias7,108/03—07/03",
      "Nota da IA. A supervisora revisa e pode corrigir.",
    ]) {
      expect(cartao).toHaveTextContent(texto);
    }
    expect(cartao.querySelector(".nota-anel")).toHaveClass("faixa-media");
  });

  it.each([
    { faltas: 0, texto: "nenhuma falta grave" },
    { faltas: 2, texto: "2 faltas graves confirmadas" },
  ])("$faltas confirmed faults read '$texto'", async ({ faltas, texto }) => {
    responderInicio(inicio({ minhaNota: { ...NOTA, faltasConfirmadas: faltas, variacao: null, melhorar: null } }));
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const cartao = await screen.findByRole("region", { name: "Minha nota" });
    expect(cartao).toHaveTextContent(texto);
    expect(cartao).not.toHaveTextContent("contra a sua semana");
    expect(cartao).not.toHaveTextContent("Onde dá para melhorar");
  });
});

describe("my numbers", () => {
  const numeros = [
    { id: "n1", rotulo: "Loja Centro", numeroE164: "+5511911112222", estado: "conectado" },
    { id: "n2", rotulo: "Loja Norte", numeroE164: "+5511933334444", estado: "conectado" },
    { id: "n3", rotulo: "Reserva", numeroE164: null, estado: "precisa_conectar" },
    { id: "n 4", rotulo: "Antigo", numeroE164: "+5511955556666", estado: "banido" },
  ];

  it.each([
    { caso: "with contas:conectar", permissoes: TODAS_PERMISSOES, acao: "Conectar" },
    { caso: "without it", permissoes: ["me:ler"], acao: "Ver" },
  ])("lists each number with its state and link ($caso)", async ({ permissoes, acao }) => {
    responderInicio(inicio({ numeros, semLeitura: ["n2", "n3"] }));
    sessaoValida(usuario({ permissoes }));
    renderizarAplicacao("/");
    const cartao = await screen.findByRole("region", { name: "Meus números" });
    const linhas = within(cartao).getAllByRole("listitem");
    expect(linhas.map((l) => l.textContent)).toEqual([
      "Loja Centro+5511911112222conectado",
      "Loja Norte+5511933334444 · sem leitura agoraconectado",
      `Reservasem número aindaprecisa conectar${acao}`,
      "Antigo+5511955556666banidoVer",
    ]);
    expect(within(linhas[2]).getByRole("link", { name: `${acao} Reserva` })).toHaveAttribute("href", "#/contas/n3");
    expect(within(linhas[3]).getByRole("link", { name: "Ver Antigo" })).toHaveAttribute("href", "#/contas/n%204");
  });

  it("invites to connect the first number when there is none", async () => {
    responderInicio(inicio());
    sessaoValida(usuario());
    renderizarAplicacao("/");
    const cartao = await screen.findByRole("region", { name: "Meus números" });
    expect(cartao).toHaveTextContent("Nenhum número seu ainda. Conecte o primeiro");
    expect(within(cartao).getByRole("link", { name: "Conecte o primeiro" })).toHaveAttribute("href", "#/contas");
  });
});
