/// <reference types="node" />
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderizarAplicacao, sessaoValida, usuario } from "../testes/aplicacao";
import { ponteFalsa } from "../testes/ponteFalsa";
import { CORES } from "./cores";
import { MOMENTO_MS } from "./FaixaEnviandoComo";
import type { Aba } from "../plataforma/abas";

const LISTA: Aba[] = [
  { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true, cor: 4, numero: "+5511987654321" },
  { contaId: "b", apelido: "Loja Norte", estado: "no_ar", ativa: false, cor: 1 },
];

function montar(rota: string, lista: Aba[] = LISTA) {
  const falsa = ponteFalsa({ abas_listar: lista });
  sessaoValida(usuario());
  renderizarAplicacao(rota, { ponte: falsa.ponte });
  return falsa;
}

afterEach(() => vi.useRealTimers());

// WCAG 2's relative luminance and contrast ratio.
function luminancia(hex: string): number {
  const cheio = hex.length === 4 ? `#${[...hex.slice(1)].map((c) => c + c).join("")}` : hex;
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(cheio.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contraste(a: string, b: string): number {
  const [x, y] = [luminancia(a), luminancia(b)].sort((m, n) => n - m);
  return (x + 0.05) / (y + 0.05);
}

describe("the numbers' palette", () => {
  // The surfaces a tab, its badge and the strip lie on, read from the theme itself: a theme that
  // changes them is checked again.
  function nosDoisTemas(nome: string): [string, string] {
    const achado = new RegExp(`--${nome}:\\s*light-dark\\((#[0-9a-f]+),\\s*(#[0-9a-f]+)\\)`, "i").exec(tokens);
    if (!achado) throw new Error(`sem --${nome} em tokens.css`);
    return [achado[1], achado[2]];
  }
  // The test runner hands style sheets over empty: the theme is read as the file it is.
  const tokens = readFileSync(resolve(__dirname, "../tema/tokens.css"), "utf8");
  const superficies = ["fundo", "superficie", "superficie-elevada", "escolhido"].flatMap((nome) =>
    nosDoisTemas(nome).map((cor, i) => ({ nome: `${nome} (${i === 0 ? "claro" : "escuro"})`, cor })),
  );

  it("has eight different colours, each seen on every surface of both themes and its text readable on it", () => {
    expect(new Set(CORES.map((c) => c.fundo)).size).toBe(8);
    for (const cor of CORES) {
      for (const s of superficies) expect(contraste(cor.fundo, s.cor), `${cor.nome} sobre ${s.nome}`).toBeGreaterThanOrEqual(3);
      expect(contraste(cor.fundo, cor.tinta), `texto sobre ${cor.nome}`).toBeGreaterThanOrEqual(4.5);
    }
  });
});

describe("who the seller is sending as", () => {
  it("names the active number over the conversation, in its colour, and follows the switch", async () => {
    const { anunciar } = montar("/conversa");
    const faixa = (await screen.findByText("Enviando como Loja Centro · +55 11 98765-4321")).closest(".faixa-enviando");
    expect(faixa).toHaveStyle({ "--cor-numero": CORES[4].fundo });
    // The host's view covers the area only: the strip is not part of it.
    expect(screen.getByRole("region", { name: "Conversa" }).contains(faixa)).toBe(false);
    act(() => anunciar("abas://atualizadas", [{ ...LISTA[0], ativa: false }, { ...LISTA[1], ativa: true }]));
    expect(screen.getByText("Enviando como Loja Norte")).toBeInTheDocument();
  });

  it.each([
    { origem: "aviso", diz: "Agora em Loja Norte" },
    { origem: "teclado", diz: "" },
  ])("a switch by $origem says so for a moment: '$diz'", async ({ origem, diz }) => {
    const { anunciar } = montar("/conversa");
    await screen.findByText(/^Enviando como Loja Centro/);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    act(() => {
      anunciar("abas://atualizadas", [{ ...LISTA[0], ativa: false }, { ...LISTA[1], ativa: true }]);
      anunciar("abas://abrir-conversa", { contaId: "b", origem });
    });
    const momento = document.querySelector(".faixa-enviando-momento");
    expect(momento).toHaveTextContent(diz);
    act(() => void vi.advanceTimersByTime(MOMENTO_MS + 10));
    expect(momento).toHaveTextContent("");
  });

  it("shows a number's new text size for a moment", async () => {
    const { anunciar } = montar("/conversa");
    await screen.findByText(/^Enviando como Loja Centro/);
    act(() => anunciar("abas://zoom", { contaId: "a", zoom: 120 }));
    expect(document.querySelector(".faixa-enviando-momento")).toHaveTextContent("Texto de Loja Centro em 120 %");
    // Another number's page (not the one shown) says nothing here.
    act(() => anunciar("abas://zoom", { contaId: "b", zoom: 90 }));
    expect(document.querySelector(".faixa-enviando-momento")).toHaveTextContent("Texto de Loja Centro em 120 %");
  });
});

describe("the shortcuts dialog", () => {
  it.each([
    { tecla: "{F1}", abre: true },
    { tecla: "{Control>}/{/Control}", abre: true },
    { tecla: "{Control>}{Alt>}/{/Alt}{/Control}", abre: false },
    { tecla: "{Shift>}{F1}{/Shift}", abre: false },
  ])("$tecla opens it: $abre", async ({ tecla, abre }) => {
    montar("/conversa");
    await screen.findByText(/^Enviando como/);
    await userEvent.keyboard(tecla);
    expect(screen.queryByRole("dialog", { name: "Atalhos do teclado" }) !== null).toBe(abre);
  });

  it("opens when the host heard F1 inside a number's page, lists the chords and closes with Escape", async () => {
    const { anunciar, comandos } = montar("/conversa");
    await screen.findByText(/^Enviando como/);
    act(() => anunciar("abas://atalhos", {}));
    const dialogo = screen.getByRole("dialog", { name: "Atalhos do teclado" });
    expect(within(dialogo).getByText("Ctrl+Shift+N")).toBeInTheDocument();
    expect(within(dialogo).getByText("Ir para o último número")).toBeInTheDocument();
    // Over the conversation: the account view steps aside while it is open.
    expect(comandos("casca_definir_area_conversa").at(-1)).toEqual({ x: 0, y: 0, largura: 0, altura: 0 });
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("a tab's colour and quiet", () => {
  it("the menu's colours and quiet go to the host; a quiet tab shows its bell until it ends", async () => {
    const agora = Date.now();
    const { comandos, anunciar } = montar("/conversa");
    await userEvent.click(await screen.findByRole("button", { name: "Opcoes de Loja Norte" }));
    const menu = screen.getByRole("menu", { name: "Opcoes de Loja Norte" });
    const cores = within(within(menu).getByRole("group", { name: "Cor" })).getAllByRole("menuitemradio");
    expect(cores.map((c) => c.getAttribute("aria-label"))).toEqual(CORES.map((c) => c.nome));
    expect(cores[1]).toHaveAttribute("aria-checked", "true");
    await userEvent.click(cores[6]);
    expect(comandos("aba_colorir")).toEqual([{ contaId: "b", cor: 6 }]);

    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Loja Norte" }));
    const silenciar = screen.getByRole("group", { name: "Silenciar avisos" });
    await userEvent.click(within(silenciar).getByRole("menuitem", { name: "Por 1 hora" }));
    expect(comandos("aba_silenciar")).toEqual([{ contaId: "b", por: "1h" }]);

    const ate = agora + 60 * 60 * 1000;
    act(() => anunciar("abas://atualizadas", [LISTA[0], { ...LISTA[1], silencio: { ate } }]));
    const aba = screen.getByRole("tab", { name: /^Loja Norte/ });
    expect(aba.querySelector(".aba-sino-mudo")).not.toBeNull();
    expect(aba.title).toMatch(/· Avisos silenciados até \d\d:\d\d \(Ctrl\+2\)$/);
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Loja Norte" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Reativar avisos" }));
    expect(comandos("aba_silenciar").at(-1)).toEqual({ contaId: "b", por: "nao" });

    // An hour that is over when the list comes is no quiet; "until turned back on" has no end.
    act(() => anunciar("abas://atualizadas", [{ ...LISTA[0], silencio: { ate: agora - 1 } }, { ...LISTA[1], silencio: { ate: null } }]));
    expect(screen.getByRole("tab", { name: /^Loja Centro/ }).querySelector(".aba-sino-mudo")).toBeNull();
    expect(screen.getByRole("tab", { name: /^Loja Norte/ }).title).toContain("· Avisos silenciados (Ctrl+2)");
  });

  it("each tab's tooltip names its key; past the eighth only the last has one, Ctrl+9", async () => {
    const muitas: Aba[] = Array.from({ length: 10 }, (_, i) => ({
      contaId: `c${i}`,
      apelido: `N${i}`,
      estado: "no_ar",
      ativa: i === 0,
      cor: i % 8,
    }));
    montar("/conversa", muitas);
    await screen.findByRole("tab", { name: /^N9/ });
    const atalhos = screen.getAllByRole("tab").map((t) => /\((Ctrl\+\d)\)$/.exec(t.title)?.[1] ?? null);
    expect(atalhos).toEqual(["Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", null, "Ctrl+9"]);
  });
});
