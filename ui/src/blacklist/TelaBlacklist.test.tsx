import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it, vi } from "vitest";
import { ARQUIVO_ILEGIVEL } from "./CartaoAdicionar";
import { plataforma } from "../plataforma/servicos";
import { renderizarAplicacao, sessaoValida, TODAS_PERMISSOES, usuario } from "../testes/aplicacao";
import { servidor } from "../testes/servidor";
import { dividirNumeros, formaNacional } from "./numeros";
import type { EntradaBlacklist } from "./tipos";

describe("numbers typed or read", () => {
  it.each([
    { caso: "semicolon, blank lines, comma and space", texto: "11988887777;\n\n\n 21977776666 , 31966665555", numeros: ["11988887777", "21977776666", "31966665555"] },
    { caso: "Windows lines", texto: "a\r\nb\r\n\r\n", numeros: ["a", "b"] },
    { caso: "only separators and spaces", texto: " ,; \n \t ", numeros: [] },
  ])("$caso", ({ texto, numeros }) => {
    expect(dividirNumeros(texto)).toEqual(numeros);
  });

  it.each([
    { e164: "+5511988887777", nacional: "11988887777" },
    { e164: "+551133334444", nacional: "1133334444" },
    { e164: "+14155550123", nacional: "14155550123" },
    { e164: "+5511", nacional: "5511" },
    { e164: "+551198888777766", nacional: "551198888777766" },
  ])("$e164 copies as $nacional", ({ e164, nacional }) => {
    expect(formaNacional(e164)).toBe(nacional);
  });
});

const LISTA: EntradaBlacklist[] = [
  { id: "o1", numeroE164: "+5511988887777", motivo: "palavra_chave", detalhe: "SAIR", registradoEm: "2025-03-07T15:04:00Z" },
  { id: "o2", numeroE164: "+14155550123", motivo: "titular", detalhe: "e-mail de 02/03", registradoEm: null },
  { id: "o/3", numeroE164: "+5521977776666", motivo: "novo_motivo", detalhe: null, registradoEm: "ontem" },
];

interface Pedido {
  metodo: string;
  caminho: string;
  corpo: unknown;
}

function backend({ lista = LISTA as EntradaBlacklist[] | "falha" } = {}) {
  const pedidos: Pedido[] = [];
  let carregamentos = 0;
  const registrar = async (request: Request) => {
    const texto = await request.text();
    pedidos.push({ metodo: request.method, caminho: new URL(request.url).pathname, corpo: texto ? JSON.parse(texto) : undefined });
  };
  servidor.use(
    http.get("/v1/optout", ({ request }) => {
      carregamentos++;
      expect(new URL(request.url).searchParams.get("limite")).toBe("200");
      return lista === "falha" ? HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 }) : HttpResponse.json({ itens: lista });
    }),
    http.post("/v1/optout/verificar", async ({ request }) => {
      await registrar(request.clone());
      const { numero } = (await request.json()) as { numero: string };
      if (numero === "x") return HttpResponse.json({ codigo: "NUMERO_DDD_INVALIDO" }, { status: 400 });
      return HttpResponse.json({ emOptout: numero.includes("8888") });
    }),
    http.post("/v1/optout", async ({ request }) => {
      await registrar(request);
      return HttpResponse.json({ registrados: 2, jaExistiam: 1, invalidos: ["abc"] });
    }),
    http.delete("/v1/optout/:id", async ({ request, params }) => {
      await registrar(request);
      return params.id === "o2" ? HttpResponse.json({ codigo: "PROIBIDO" }, { status: 403 }) : new HttpResponse(null, { status: 204 });
    }),
  );
  return { pedidos, carregamentos: () => carregamentos };
}

async function abrir(permissoes = TODAS_PERMISSOES) {
  sessaoValida(usuario({ permissoes }));
  renderizarAplicacao("/blacklist");
  await screen.findByRole("heading", { level: 1, name: "Blacklist" });
}

async function abrirComCache(permissoes = TODAS_PERMISSOES) {
  sessaoValida(usuario({ permissoes }));
  const aberta = renderizarAplicacao("/blacklist");
  await screen.findByRole("heading", { level: 1, name: "Blacklist" });
  return aberta;
}

const listaCartao = () => screen.getByRole("region", { name: "Na blacklist" });

describe("list", () => {
  it("shows each entry with its copyable number, reason and date", async () => {
    backend();
    await abrir();
    const tabela = await within(listaCartao()).findByRole("table");
    expect(listaCartao()).toHaveTextContent("3 números");
    const linhas = within(tabela).getAllByRole("row").map((l) => l.textContent);
    expect(linhas[0]).toBe("NúmeroMotivoQuandoAções");
    expect(linhas[1]).toMatch(/^\+5511988887777SAIR0[67]\/03\/2025,? \d\d:04$/);
    expect(linhas.slice(2)).toEqual(["+14155550123pedido do titular (LGPD)e-mail de 02/03—", "+5521977776666novo_motivo—"]);
    expect(within(tabela).getByRole("button", { name: "Copiar 11988887777" })).toHaveAttribute("title", "Clique para copiar");
    const remover = within(tabela).getByRole("button", { name: "Tirar +5521977776666 da blacklist" });
    expect(remover).toHaveAttribute("title", "Tirar da blacklist");
  });

  it("says when the list is empty", async () => {
    backend({ lista: [] });
    await abrir();
    expect(await within(listaCartao()).findByText("A blacklist está vazia: ninguém pediu para sair até agora.")).toBeInTheDocument();
    expect(listaCartao()).not.toHaveTextContent("número");
  });

  it("shows a failed load inside the list card, with a retry", async () => {
    backend({ lista: "falha" });
    await abrir();
    const erro = await within(listaCartao()).findByRole("alert");
    expect(erro).toHaveTextContent("Falha do sistema");
    expect(within(erro).getByRole("button", { name: "Tentar de novo" })).toBeInTheDocument();
  });

  it("at the load's limit the header says the list is cut", async () => {
    const cheia = Array.from({ length: 200 }, (_, i) => ({ id: `c${i}`, numeroE164: `+55119000${String(i).padStart(5, "0")}`, motivo: "manual" }));
    backend({ lista: cheia });
    await abrir(["optout:ler"]);
    await within(listaCartao()).findByRole("table");
    expect(listaCartao()).toHaveTextContent("os 200 mais recentes — a lista tem mais, consulte um número acima");
    expect(listaCartao()).not.toHaveTextContent("200 números");
  });

  it("a failed reload keeps the table on screen with the error above it, and its retry shows progress", async () => {
    let falhar = false;
    let soltar: () => void = () => undefined;
    backend();
    servidor.use(
      http.get("/v1/optout", async () => {
        if (!falhar) return HttpResponse.json({ itens: LISTA });
        await new Promise<void>((r) => (soltar = r));
        return HttpResponse.json({ codigo: "ERRO_INTERNO" }, { status: 500 });
      }),
    );
    const { cache } = await abrirComCache();
    await within(listaCartao()).findByRole("table");
    falhar = true;
    void cache.invalidateQueries({ queryKey: ["optout"] });
    await waitFor(() => expect(soltar).not.toBe(undefined));
    await act(async () => soltar());
    const erro = await within(listaCartao()).findByRole("alert");
    expect(within(listaCartao()).getAllByRole("row")).toHaveLength(4);
    await userEvent.click(within(erro).getByRole("button", { name: "Tentar de novo" }));
    expect(within(erro).getByRole("button", { name: "Tentando de novo…" })).toBeDisabled();
    await act(async () => soltar());
    await waitFor(() => expect(within(erro).getByRole("button", { name: "Tentar de novo" })).toBeEnabled());
  });

  it.each([
    { caso: "only reading", permissoes: ["optout:ler"], adicionar: false, acoes: false },
    { caso: "writing", permissoes: ["optout:ler", "optout:escrever"], adicionar: true, acoes: false },
    { caso: "removing", permissoes: ["optout:ler", "optout:remover"], adicionar: false, acoes: true },
  ])("$caso: add card $adicionar, actions column $acoes", async ({ permissoes, adicionar, acoes }) => {
    backend();
    await abrir(permissoes);
    const tabela = await within(listaCartao()).findByRole("table");
    expect(screen.queryByRole("region", { name: "Adicionar à blacklist" }) !== null).toBe(adicionar);
    expect(within(tabela).getAllByRole("columnheader")).toHaveLength(acoes ? 4 : 3);
    expect(within(tabela).queryAllByRole("button", { name: /^Tirar/ })).toHaveLength(acoes ? 3 : 0);
  });
});

describe("copyable number", () => {
  it("copies the national form and says so for 1200 ms", async () => {
    const escrever = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText: escrever }, configurable: true });
    backend();
    await abrir();
    const botao = await within(listaCartao()).findByRole("button", { name: "Copiar 11988887777" });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await act(async () => botao.click());
      expect(escrever).toHaveBeenCalledWith("11988887777");
      expect(botao).toHaveAccessibleName("Número copiado");
      expect(botao).toHaveTextContent("+5511988887777Copiado");
      await act(async () => void vi.advanceTimersByTime(1199));
      expect(botao).toHaveTextContent("Copiado");
      await act(async () => void vi.advanceTimersByTime(1));
      expect(botao).toHaveAccessibleName("Copiar 11988887777");
      expect(botao).not.toHaveTextContent("Copiado");
    } finally {
      vi.useRealTimers();
    }
  });

  it("announces nothing when the system refuses the clipboard", async () => {
    Object.defineProperty(navigator, "clipboard", { value: { writeText: vi.fn().mockRejectedValue(new Error("não")) }, configurable: true });
    backend();
    await abrir();
    const botao = await within(listaCartao()).findByRole("button", { name: "Copiar 14155550123" });
    await userEvent.click(botao);
    expect(botao).toHaveAccessibleName("Copiar 14155550123");
    expect(botao).not.toHaveTextContent("Copiado");
  });
});

describe("check", () => {
  it("sends the number as typed, shows the answer, and replaces it with the next one", async () => {
    const { pedidos } = backend();
    await abrir();
    const cartao = screen.getByRole("region", { name: "Consultar um número" });
    const campo = within(cartao).getByRole("textbox", { name: "Número" });
    expect(campo).toHaveAttribute("placeholder", "(11) 98888-7777");
    expect(campo).toHaveAttribute("maxlength", "40");
    await userEvent.type(campo, "(11) 98888-7777");
    await userEvent.click(within(cartao).getByRole("button", { name: "Consultar" }));
    expect(await within(cartao).findByRole("status")).toHaveTextContent("(11) 98888-7777 está na blacklist e não recebe envios");
    expect(pedidos).toEqual([{ metodo: "POST", caminho: "/v1/optout/verificar", corpo: { numero: "(11) 98888-7777" } }]);

    await userEvent.clear(campo);
    await userEvent.type(campo, "21 97777-6666");
    await userEvent.click(within(cartao).getByRole("button", { name: "Consultar" }));
    await waitFor(() => expect(within(cartao).getByRole("status")).toHaveTextContent("21 97777-6666 pode receber envios"));
    expect(within(cartao).getByText("pode receber envios")).toHaveClass("etiqueta-ok");
  });

  it("shows a failure in the error box, and the next success clears it", async () => {
    backend();
    await abrir();
    const cartao = screen.getByRole("region", { name: "Consultar um número" });
    const campo = within(cartao).getByRole("textbox", { name: "Número" });
    await userEvent.type(campo, "x{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("DDD inexistente");
    await userEvent.type(campo, "{Backspace}11988887777{Enter}");
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });
});

describe("add", () => {
  it("splits the typed text, sends the numbers as manual, tells the counts and reloads the list", async () => {
    const { pedidos, carregamentos } = backend();
    await abrir();
    await within(listaCartao()).findByRole("table");
    const cartao = screen.getByRole("region", { name: "Adicionar à blacklist" });
    const campo = within(cartao).getByRole("textbox", { name: "Números" });
    expect(campo).toHaveAccessibleDescription("Um por linha (ou separados por vírgula).");
    await userEvent.type(campo, "11988887777;{Enter}{Enter} 21977776666 , abc");
    await userEvent.click(within(cartao).getByRole("button", { name: "Adicionar" }));
    expect(await screen.findByText("2 registrado(s), 1 já estava(m) na lista, 1 inválido(s).")).toBeInTheDocument();
    expect(pedidos).toEqual([{ metodo: "POST", caminho: "/v1/optout", corpo: { numeros: ["11988887777", "21977776666", "abc"], motivo: "manual" } }]);
    expect(campo).toHaveValue("");
    await waitFor(() => expect(carregamentos()).toBe(2));
  });

  it("what is typed while the addition is out stays in the field", async () => {
    backend();
    let responder: () => void = () => undefined;
    servidor.use(
      http.post("/v1/optout", () => new Promise<Response>((r) => (responder = () => r(HttpResponse.json({ registrados: 1, jaExistiam: 0, invalidos: [] }))))),
    );
    await abrir();
    const cartao = screen.getByRole("region", { name: "Adicionar à blacklist" });
    const campo = within(cartao).getByRole("textbox", { name: "Números" });
    await userEvent.type(campo, "11988887777");
    await userEvent.click(within(cartao).getByRole("button", { name: "Adicionar" }));
    await userEvent.type(campo, "{Enter}21977776666");
    act(() => responder());
    expect(await screen.findByText(/1 registrado\(s\)/)).toBeInTheDocument();
    expect(campo).toHaveValue("11988887777\n21977776666");
  });

  it("a failed addition keeps the typed numbers and brings the error box into view", async () => {
    backend();
    servidor.use(http.post("/v1/optout", () => HttpResponse.json({ codigo: "LIMITE_TAXA" }, { status: 429 })));
    // jsdom lays nothing out and has no scrollIntoView of its own.
    const rolar = vi.fn();
    HTMLElement.prototype.scrollIntoView = rolar;
    await abrir();
    const cartao = screen.getByRole("region", { name: "Adicionar à blacklist" });
    const campo = within(cartao).getByRole("textbox", { name: "Números" });
    await userEvent.type(campo, "11988887777");
    await userEvent.click(within(cartao).getByRole("button", { name: "Adicionar" }));
    const erro = await screen.findByRole("alert");
    expect(erro).toHaveTextContent("Muitos pedidos em pouco tempo");
    expect(erro).toHaveFocus();
    expect(rolar.mock.contexts).toContain(erro);
    expect(campo).toHaveValue("11988887777");
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
  });

  it("sends nothing for a text of separators only", async () => {
    const { pedidos } = backend();
    await abrir();
    const cartao = screen.getByRole("region", { name: "Adicionar à blacklist" });
    await userEvent.type(within(cartao).getByRole("textbox", { name: "Números" }), " ;, ");
    await userEvent.click(within(cartao).getByRole("button", { name: "Adicionar" }));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(pedidos).toEqual([]);
  });

  it.each([
    { caso: "a file of 6000 lines", conteudo: Array.from({ length: 6000 }, (_, i) => `+55119${String(i).padStart(8, "0")}`).join("\n"), enviados: 5000, aviso: null },
    { caso: "a blank file", conteudo: " \n\n ;", enviados: 0, aviso: "O arquivo não tinha nenhum número." },
    { caso: "no file", conteudo: null, enviados: 0, aviso: null },
    { caso: "an unreadable file", conteudo: "", ilegivel: true, enviados: 0, aviso: ARQUIVO_ILEGIVEL },
  ])("imports $caso", async ({ conteudo, ilegivel, enviados, aviso }) => {
    if (ilegivel) vi.spyOn(plataforma, "lerTexto").mockRejectedValue(new DOMException("arquivo ilegível", "NotReadableError"));
    const escolher = vi
      .spyOn(plataforma, "escolherArquivo")
      .mockResolvedValue(conteudo === null ? null : { nome: "lista.csv", conteudo: new File([conteudo], "lista.csv") });
    const { pedidos } = backend();
    await abrir();
    await userEvent.click(screen.getByRole("button", { name: "Importar de um arquivo" }));
    expect(escolher).toHaveBeenCalledWith(".csv,.txt");
    if (enviados > 0) {
      await waitFor(() => expect(pedidos).toHaveLength(1));
      const corpo = pedidos[0].corpo as { numeros: string[]; motivo: string };
      expect(corpo.numeros).toHaveLength(enviados);
      expect(corpo.numeros.at(-1)).toBe("+5511900004999");
      expect(corpo.motivo).toBe("manual");
    } else {
      await act(() => new Promise((r) => setTimeout(r, 50)));
      expect(pedidos).toEqual([]);
    }
    if (aviso) expect(await screen.findByText(aviso)).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("removal", () => {
  async function abrirRemocao(numero: string) {
    await userEvent.click(await within(listaCartao()).findByRole("button", { name: `Tirar ${numero} da blacklist` }));
    return screen.getByRole("dialog", { name: "Tirar este número da blacklist?" });
  }

  it.each([
    { caso: "an empty justification sends an empty object", digitado: "   ", corpo: {} },
    { caso: "a justification is sent trimmed", digitado: "  pediu por e-mail ", corpo: { justificativa: "pediu por e-mail" } },
  ])("$caso", async ({ digitado, corpo }) => {
    const { pedidos, carregamentos } = backend();
    await abrir();
    const dialogo = await abrirRemocao("+5521977776666");
    expect(dialogo).toHaveTextContent(
      "+5521977776666 volta a poder receber envios. Isso só se faz com pedido do próprio titular — e fica registrado na auditoria.",
    );
    const campo = within(dialogo).getByRole("textbox", { name: "Justificativa (opcional)" });
    expect(campo).toHaveFocus();
    await userEvent.type(campo, digitado);
    await userEvent.click(within(dialogo).getByRole("button", { name: "Remover" }));
    expect(await screen.findByText("Número retirado da blacklist. A remoção ficou na auditoria.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(pedidos).toEqual([{ metodo: "DELETE", caminho: "/v1/optout/o%2F3", corpo }]);
    await waitFor(() => expect(carregamentos()).toBe(2));
  });

  it("a failure keeps the dialog and the typed justification, with the error inside; cancelling forgets it", async () => {
    const { pedidos } = backend();
    await abrir();
    let dialogo = await abrirRemocao("+14155550123");
    await userEvent.type(within(dialogo).getByRole("textbox", { name: "Justificativa (opcional)" }), "pedido do titular");
    await userEvent.click(within(dialogo).getByRole("button", { name: "Remover" }));
    expect(await within(dialogo).findByRole("alert")).toHaveTextContent("Seu perfil não tem acesso a isso");
    expect(within(dialogo).getByRole("textbox", { name: "Justificativa (opcional)" })).toHaveValue("pedido do titular");
    expect(within(dialogo).getByRole("button", { name: "Remover" })).toBeEnabled();
    expect(within(listaCartao()).getAllByRole("row")).toHaveLength(4);
    await userEvent.click(within(dialogo).getByRole("button", { name: "Remover" }));
    await waitFor(() => expect(pedidos).toHaveLength(2));
    await userEvent.click(within(dialogo).getByRole("button", { name: "Cancelar" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    dialogo = await abrirRemocao("+14155550123");
    expect(within(dialogo).queryByRole("alert")).toBeNull();
    expect(within(dialogo).getByRole("textbox", { name: "Justificativa (opcional)" })).toHaveValue("");
  });
});

describe("one click, one request", () => {
  // Two presses in the same moment, before the disabled button reaches the screen.
  it.each([
    {
      caso: "an addition",
      preencher: (c: HTMLElement) => within(c).getByRole("textbox", { name: "Números" }),
      cartao: "Adicionar à blacklist",
      texto: "11988887777",
      caminho: "/v1/optout",
    },
    {
      caso: "a lookup sent with Enter twice",
      preencher: (c: HTMLElement) => within(c).getByRole("textbox", { name: "Número" }),
      cartao: "Consultar um número",
      texto: "11988887777",
      caminho: "/v1/optout/verificar",
    },
  ])("$caso", async ({ preencher, cartao, texto, caminho }) => {
    const { pedidos } = backend();
    await abrir();
    const regiao = screen.getByRole("region", { name: cartao });
    await userEvent.type(preencher(regiao), texto);
    const formulario = regiao.querySelector("form")!;
    act(() => {
      fireEvent.submit(formulario);
      fireEvent.submit(formulario);
    });
    await waitFor(() => expect(pedidos.filter((p) => p.caminho === caminho)).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 50));
    expect(pedidos.filter((p) => p.caminho === caminho)).toHaveLength(1);
  });
});
