import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it } from "vitest";
import { renderizarAplicacao, sessaoValida, TODAS_PERMISSOES, usuario } from "../testes/aplicacao";
import { servidor } from "../testes/servidor";
import type { ContaWhatsapp, ItemResumo, ItemSerie } from "./tipos";

const CONTAS: ContaWhatsapp[] = [
  { id: "n1", rotulo: "Loja Centro", statusSessao: "ATIVA" },
  { id: "n/2", rotulo: "Loja Norte", statusSessao: "DESCONECTADA" },
];

const RESUMO: ItemResumo[] = [
  { contaId: "n1", rotulo: "Loja Centro", enviadas: 1200, respostas: 300, taxaResposta: 0.25, contatosNovos: 40, falhas: 3, optouts: 2 },
  { contaId: "n/2", rotulo: "Loja Norte", enviadas: 100, respostas: 25, taxaResposta: 0.25, contatosNovos: 5, falhas: 0, optouts: 0 },
];

function dia(contaId: string, n: number, campos: Partial<ItemSerie>): ItemSerie {
  return { contaId, dia: `2025-03-0${n}`, enviadas: 0, respostas: 0, recebidas: 0, contatosNovos: 0, falhas: 0, optouts: 0, ...campos };
}

// Five days over two numbers: sent 20, 20 | 10, 30, 40 per day once merged, so the change is (80 − 40) / 40 = +100 %.
const SERIE: ItemSerie[] = [
  dia("n1", 1, { enviadas: 15, respostas: 4, optouts: 2, falhas: 1 }),
  dia("n/2", 1, { enviadas: 5, respostas: 1 }),
  dia("n1", 2, { enviadas: 20, respostas: 5, recebidas: 9 }),
  dia("n1", 3, { enviadas: 10, respostas: 1, falhas: 1 }),
  dia("n1", 4, { enviadas: 30, respostas: 6, optouts: 1 }),
  dia("n1", 5, { enviadas: 40, respostas: 10, falhas: 2 }),
];

interface Fontes {
  contas?: ContaWhatsapp[] | "falha";
  resumo?: ItemResumo[] | "falha";
  serie?: ItemSerie[] | ((contaId: string | null) => ItemSerie[]);
}

function empresa({ contas = CONTAS, resumo = RESUMO, serie = SERIE }: Fontes = {}) {
  const pedidosSerie: Array<string | null> = [];
  servidor.use(
    http.get("/v1/inicio", () => HttpResponse.json({ visao: "geral", numeros: [], esperando: [], semLeitura: [] })),
    http.get("/v1/contas-whatsapp", () =>
      contas === "falha" ? HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }) : HttpResponse.json({ itens: contas }),
    ),
    http.get("/v1/metricas/resumo", () =>
      resumo === "falha" ? HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }) : HttpResponse.json({ itens: resumo }),
    ),
    http.get("/v1/metricas", ({ request }) => {
      const contaId = new URL(request.url).searchParams.get("contaId");
      pedidosSerie.push(contaId);
      return HttpResponse.json({ itens: typeof serie === "function" ? serie(contaId) : serie });
    }),
  );
  return pedidosSerie;
}

async function abrir(permissoes = TODAS_PERMISSOES) {
  sessaoValida(usuario({ permissoes }));
  renderizarAplicacao("/");
  return screen.findByRole("heading", { level: 1, name: "Olá, Loja Azul" });
}

const cartao = (titulo: string) => screen.getByRole("heading", { name: titulo }).closest("section")!;

describe("an empty company", () => {
  it.each([
    { caso: "every permission", permissoes: TODAS_PERMISSOES, links: ["Conectar número", "Importar contatos", "Abrir conversas"] },
    { caso: "only contatos:escrever", permissoes: ["me:ler", "contatos:escrever", "metricas:ler"], links: ["Importar contatos"] },
    // A number list that failed counts as none, as a failed summary counts as zero.
    { caso: "a failed number list", permissoes: TODAS_PERMISSOES, links: ["Conectar número", "Importar contatos", "Abrir conversas"], contas: "falha" as const },
  ])("gets the first steps and no figures ($caso)", async ({ permissoes, links, contas = [] }) => {
    empresa({ contas, resumo: [], serie: [] });
    await abrir(permissoes);
    const passos = await screen.findByRole("region", { name: "Comece por aqui" });
    expect(passos).toHaveTextContent("Três passos até a primeira mensagem sair. Dá para fazer hoje.");
    expect(passos).toHaveTextContent("Conecte um númeroLeia o QR Code com o WhatsApp do celular que vai enviar.");
    expect(within(passos).getAllByRole("link").map((l) => [l.textContent, l.getAttribute("href")])).toEqual(
      links.map((texto) => [texto, { "Conectar número": "#/contas", "Importar contatos": "#/contatos/importar", "Abrir conversas": "#/conversas" }[texto]]),
    );
    expect(screen.queryByRole("heading", { name: "Mensagens enviadas" })).toBeNull();
    expect(screen.queryByText("últimos 30 dias")).toBeNull();
    const cabeca = screen.getByRole("banner");
    expect(within(cabeca).queryByRole("link", { name: "Conectar número" }) !== null).toBe(permissoes.includes("contas:conectar"));
  });
});

describe("a busy company", () => {
  it("warns about each disconnected number", async () => {
    empresa();
    await abrir();
    const aviso = await screen.findByText(/está desconectado/);
    expect(aviso).toHaveTextContent("O número Loja Norte está desconectado. Enquanto isso, nada entra nem sai por ele.");
    expect(within(aviso).getByRole("link", { name: "Loja Norte" })).toHaveAttribute("href", "#/contas/n%2F2");
  });

  it("fills the metric cards with totals, changes and details", async () => {
    empresa();
    await abrir();
    await waitFor(() => expect(cartao("Mensagens enviadas")).toHaveTextContent("1.300"));
    expect(screen.getByText("últimos 30 dias")).toBeInTheDocument();
    const selo = (titulo: string) => cartao(titulo).querySelector(".metrica-selo");
    await waitFor(() => expect(selo("Mensagens enviadas")).not.toBeNull());
    expect(selo("Mensagens enviadas")).toHaveTextContent("100%");
    expect(selo("Mensagens enviadas")).toHaveClass("bom");
    expect(selo("Mensagens enviadas")).toHaveAttribute("title", "comparado com a primeira metade do período");
    // Answers 10 | 17: +70 %.
    expect(cartao("Respostas recebidas")).toHaveTextContent("Respostas recebidas70%32525% de quem recebeu respondeu");
    expect(cartao("Números conectados")).toHaveTextContent("Números conectados1 de 2ver números");
    // Opt-outs 2 | 1: a fall, which is good news.
    expect(cartao("Descadastros")).toHaveTextContent("Descadastros50%2pediram para não receber");
    expect(selo("Descadastros")).toHaveClass("bom");
    expect(cartao("Contatos novos")).toHaveTextContent("Contatos novos45abordados pela primeira vez no período");
    // Failures 1 | 3: a rise, which is bad news.
    expect(cartao("Falhas de envio")).toHaveTextContent("Falhas de envio200%3não chegaram ao destino");
    expect(selo("Falhas de envio")).toHaveClass("ruim");
  });

  it("shows no badge when the first half sums zero, and the zero details", async () => {
    empresa({
      resumo: [{ ...RESUMO[0], enviadas: 0, respostas: 0, optouts: 0, falhas: 0 }],
      serie: [1, 2, 3, 4, 5].map((n) => dia("n1", n, { enviadas: n > 2 ? 9 : 0 })),
    });
    await abrir();
    await waitFor(() => expect(cartao("Mensagens enviadas")).toHaveTextContent("0"));
    await screen.findByRole("slider", { name: /Enviadas e respostas por dia/ });
    expect(document.querySelectorAll(".metrica-selo")).toHaveLength(0);
    expect(cartao("Respostas recebidas")).toHaveTextContent("sem envios ainda");
    expect(cartao("Descadastros")).toHaveTextContent("ninguém pediu para sair");
    expect(cartao("Falhas de envio")).toHaveTextContent("nenhuma falha no período");
  });

  it("shows zero totals after a failed summary, and the error with a retry in its table", async () => {
    empresa({ resumo: "falha" });
    await abrir();
    const tabela = cartao("Desempenho por número");
    await waitFor(() => expect(within(tabela).getByRole("alert")).toHaveTextContent("Falha do sistema"));
    expect(within(tabela).getByRole("button", { name: "Tentar de novo" })).toBeInTheDocument();
    expect(cartao("Mensagens enviadas").querySelector(".metrica-valor")).toHaveTextContent(/^0$/);
  });

  it("lists the summary per number and the merged days, newest first", async () => {
    empresa();
    await abrir();
    const desempenho = await waitFor(() => within(cartao("Desempenho por número")).getByRole("table"));
    expect(within(desempenho).getAllByRole("row").map((r) => r.textContent)).toEqual([
      "NúmeroEnviadasRespostasTaxaContatos novosFalhasDescadastros",
      "Loja Centro1.20030025%4032",
      "Loja Norte1002525%500",
    ]);
    const dias = await waitFor(() => within(cartao("Dia a dia")).getByRole("table"));
    expect(within(dias).getAllByRole("row").map((r) => r.textContent)).toEqual([
      "DiaEnviadasRecebidasRespostasNovosFalhasDescadastros",
      "05/03/202540010020",
      "04/03/20253006001",
      "03/03/20251001010",
      "02/03/20252095000",
      "01/03/20252005012",
    ]);
  });

  it("shows the tables' empty texts", async () => {
    empresa({ resumo: [], serie: [] });
    await abrir();
    expect(await screen.findByText("Ainda não há números fechados. Eles aparecem no dia seguinte ao primeiro envio.")).toBeInTheDocument();
    expect(screen.getByText("Nenhum dia fechado no período. Os números do dia de hoje aparecem amanhã.")).toBeInTheDocument();
    expect(screen.getByText("Ainda não há dias fechados no período. Os números de hoje entram aqui amanhã.")).toBeInTheDocument();
  });

  it("without metricas:ler shows neither figures nor tables", async () => {
    empresa();
    await abrir(["me:ler"]);
    await screen.findByText(/está desconectado/);
    expect(screen.queryByRole("heading", { name: "Mensagens enviadas" })).toBeNull();
    expect(screen.queryByRole("heading", { name: "Dia a dia" })).toBeNull();
  });
});

describe("chart", () => {
  it("falls back to the last day's figures with 4 days and 11 messages", async () => {
    empresa({ serie: [1, 2, 3, 4].map((n) => dia("n1", n, { enviadas: n === 4 ? 1 : 3, respostas: n === 4 ? 1 : 0 })) });
    await abrir();
    const texto = await screen.findByText(/Ainda há pouco movimento/);
    expect(texto.innerHTML).toBe(
      "Ainda há pouco movimento para desenhar uma linha — ela aparece assim que houver alguns dias de envio.<br>No último dia fechado foram 1 enviadas e 1 respostas.",
    );
    expect(screen.queryByRole("slider", { name: /Enviadas e respostas/ })).toBeNull();
  });

  it("is read by keyboard, the chosen day being the slider's value", async () => {
    empresa({
      serie: [
        dia("n1", 1, { enviadas: 1, respostas: 1 }),
        dia("n1", 2, { enviadas: 9, respostas: 2 }),
        dia("n1", 3, { enviadas: 9, respostas: 0 }),
        dia("n1", 4, { enviadas: 4, respostas: 3 }),
      ],
    });
    await abrir();
    const grafico = await screen.findByRole("slider", {
      name: "Enviadas e respostas por dia. O dia com mais enviadas foi 02/03, com 9.",
    });
    const leitura = () => grafico.querySelector(".grafico-leitura")!.textContent;
    const valor = () => [grafico.getAttribute("aria-valuenow"), grafico.getAttribute("aria-valuetext")];
    expect(leitura()).toBe("02/039 enviadas2 respostas");
    expect(valor()).toEqual(["2", "02/03: 9 enviadas, 2 respostas"]);
    expect(grafico).toHaveAttribute("aria-valuemax", "4");
    expect(grafico.querySelector(".grafico-cursor")).toBeNull();

    grafico.focus();
    await userEvent.keyboard("{ArrowRight}");
    expect(valor()).toEqual(["3", "03/03: 9 enviadas, 0 respostas"]);
    expect(grafico.querySelector(".grafico-cursor")).not.toBeNull();
    await userEvent.keyboard("{Home}");
    expect(valor()).toEqual(["1", "01/03: 1 enviada, 1 resposta"]);
    expect(grafico.querySelector(".grafico-leitura")).not.toHaveClass("a-esquerda");
    await userEvent.keyboard("{ArrowLeft}{End}");
    expect(leitura()).toBe("04/034 enviadas3 respostas");
    expect(grafico.querySelector(".grafico-leitura")).toHaveClass("a-esquerda");
    await userEvent.keyboard("{Escape}");
    expect(grafico.querySelector(".grafico-cursor")).toBeNull();
    expect(leitura()).toBe("02/039 enviadas2 respostas");
  });

  it("carries the same figures in a table for screen readers", async () => {
    empresa();
    await abrir();
    const tabela = await screen.findByRole("table", { name: "Enviadas e respostas por dia" });
    expect(within(tabela).getAllByRole("row").map((l) => l.textContent)).toEqual([
      "DiaEnviadasRespostas",
      "01/03205",
      "02/03205",
      "03/03101",
      "04/03306",
      "05/034010",
    ]);
  });

  it("a day chosen on a longer series does not break a shorter one, and stays chosen where it exists", async () => {
    // The whole company has five days; "Loja Norte" only the first one of them, then two of its own.
    const norte = [dia("n/2", 1, { enviadas: 5, respostas: 1 }), dia("n/2", 2, { enviadas: 6 }), dia("n/2", 3, { enviadas: 7 }), dia("n/2", 4, { enviadas: 8 })];
    empresa({ serie: (contaId) => (contaId === null ? SERIE : norte) });
    await abrir();
    const escolha = await screen.findByRole("combobox", { name: "Número do gráfico" });
    await userEvent.selectOptions(escolha, "Loja Norte");
    await screen.findByRole("slider", { name: /foi 04\/03, com 8/ });
    await userEvent.selectOptions(escolha, "todos os números");
    const todos = await screen.findByRole("slider", { name: /foi 05\/03, com 40/ });
    todos.focus();
    await userEvent.keyboard("{End}");
    expect(todos).toHaveAttribute("aria-valuenow", "5");
    await userEvent.selectOptions(escolha, "Loja Norte");
    const curto = await screen.findByRole("slider", { name: /foi 04\/03, com 8/ });
    expect(curto).toHaveAttribute("aria-valuetext", "04/03: 8 enviadas, 0 respostas");
    expect(curto.querySelector(".grafico-cursor")).toBeNull();

    curto.focus();
    await userEvent.keyboard("{Home}");
    await userEvent.selectOptions(escolha, "todos os números");
    const deNovo = await screen.findByRole("slider", { name: /foi 05\/03, com 40/ });
    expect(deNovo).toHaveAttribute("aria-valuetext", "01/03: 20 enviadas, 5 respostas");
    expect(screen.getByRole("heading", { level: 1, name: "Olá, Loja Azul" })).toBeInTheDocument();
  });

  it("follows the pointer to the nearest day", async () => {
    empresa();
    await abrir();
    const grafico = await screen.findByRole("slider", { name: /Enviadas e respostas por dia/ });
    grafico.getBoundingClientRect = () => ({ left: 100, width: 400, top: 0, height: 230, right: 500, bottom: 230, x: 100, y: 0, toJSON: () => "" });
    // jsdom has no PointerEvent; a mouse event of the same type carries clientX just as well.
    act(() => void grafico.dispatchEvent(new MouseEvent("pointermove", { clientX: 100 + 400 * 0.3, bubbles: true })));
    expect(grafico.querySelector(".grafico-leitura")).toHaveTextContent("02/03");
    expect(grafico.querySelector(".grafico-cursor")).not.toBeNull();
    fireEvent.pointerLeave(grafico);
    expect(grafico.querySelector(".grafico-cursor")).toBeNull();
  });

  it("the badges stay on the whole company, and the chart keeps its lines while the chosen number's load", async () => {
    let soltar: () => void = () => undefined;
    const norte = [1, 2, 3, 4].map((n) => dia("n/2", n, { enviadas: 10 * (5 - n) }));
    empresa({ serie: (contaId) => (contaId === null ? SERIE : norte) });
    servidor.use(
      http.get("/v1/metricas", async ({ request }) => {
        const contaId = new URL(request.url).searchParams.get("contaId");
        if (contaId !== null) await new Promise<void>((r) => (soltar = r));
        return HttpResponse.json({ itens: contaId === null ? SERIE : norte });
      }),
    );
    await abrir();
    const escolha = await screen.findByRole("combobox", { name: "Número do gráfico" });
    await screen.findByRole("slider", { name: /foi 05\/03, com 40/ });
    await userEvent.selectOptions(escolha, "Loja Norte");
    const anterior = screen.getByRole("slider", { name: /foi 05\/03, com 40/ });
    expect(anterior.closest("[aria-busy]")).toHaveAttribute("aria-busy", "true");
    // The day table below shows the same old series: it dims with the chart.
    const diaADia = document.getElementById("titulo-dia-a-dia")!.closest("section")!;
    expect(diaADia.querySelector("[aria-busy]")).toHaveAttribute("aria-busy", "true");
    await act(async () => soltar());
    expect(await screen.findByRole("slider", { name: /foi 01\/03, com 40/ })).toBeInTheDocument();
    expect(document.querySelector("[aria-busy]")).toBeNull();
    // Norte alone falls by half; the cards still speak of the company, which doubled.
    const cartao = screen.getByRole("heading", { name: "Mensagens enviadas" }).closest("section")!;
    expect(cartao.querySelector(".metrica-selo")).toHaveTextContent("100%");
  });

  it("refetches the series for the chosen number", async () => {
    const pedidos = empresa({ serie: (contaId) => (contaId === null ? SERIE : SERIE.filter((d) => d.contaId === contaId)) });
    await abrir();
    const escolha = await screen.findByRole("combobox", { name: "Número do gráfico" });
    expect(within(escolha).getAllByRole("option").map((o) => o.textContent)).toEqual(["todos os números", "Loja Centro", "Loja Norte"]);
    await userEvent.selectOptions(escolha, "Loja Norte");
    await waitFor(() => expect(pedidos).toEqual([null, "n/2"]));
    expect(await screen.findByText(/No último dia fechado foram 5 enviadas e 1 respostas/)).toBeInTheDocument();
  });
});
