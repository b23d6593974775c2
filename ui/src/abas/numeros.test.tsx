import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { BarraAbas } from "./BarraAbas";
import { numerar } from "./barra/numerosDeAbertura";
import { nomeDaAba } from "./nomeDaAba";
import type { Aba } from "../plataforma/abas";

const UUID = "8e090562-e1b7-4003-a64f-0123456789ab";

function montar(abas: Aba[]) {
  const acoes = { aoAtivar: vi.fn(), aoAdicionar: vi.fn(), aoRemover: vi.fn(), aoApelidar: vi.fn(), aoReordenar: vi.fn(), aoRecarregar: vi.fn() };
  render(<BarraAbas abas={abas} emConversa {...acoes} />);
  return acoes;
}

describe("how a tab is called", () => {
  it.each([
    ["the seller's nickname wins", { contaId: UUID, apelido: "Loja Centro", numero: "+5511987654321" }, 1, "Loja Centro"],
    ["the number once the page knows it", { contaId: UUID, apelido: UUID, numero: "+5511987654321" }, 1, "+55 11 98765-4321"],
    ["a landline", { contaId: "c", apelido: "c", numero: "+551133334444" }, 1, "+55 11 3333-4444"],
    ["a number from elsewhere", { contaId: "c", apelido: "c", numero: "+14155550100" }, 1, "+14155550100"],
    ["its position before that", { contaId: UUID, apelido: UUID }, 3, "Número 3"],
    ["a blank nickname is none", { contaId: "c", apelido: "  " }, 2, "Número 2"],
    ["a number without digits is none", { contaId: "c", apelido: "c", numero: "+" }, 2, "Número 2"],
  ])("%s", (_caso, parcial, posicao, esperado) => {
    const aba: Aba = { estado: "no_ar", ativa: false, ...parcial };
    expect(nomeDaAba(aba, posicao)).toBe(esperado);
  });

  it("never shows the raw id on the bar, and a rename starts from the seller's own nickname", async () => {
    const { aoApelidar } = montar([
      { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true },
      { contaId: UUID, apelido: UUID, estado: "pedindo_qr", ativa: false },
    ]);
    expect(screen.queryByText(UUID)).toBeNull();
    expect(screen.getByRole("tab", { name: "Número 2 — Aguardando leitura do QR" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Número 2" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Apelidar" }));
    const campo = screen.getByRole("textbox", { name: "Novo apelido de Número 2" });
    expect(campo).toHaveValue("");
    await userEvent.click(document.body);
    expect(aoApelidar).not.toHaveBeenCalled();
  });
});

describe("numbers by opening order", () => {
  const sem = (contaId: string): Aba => ({ contaId, apelido: contaId, estado: "no_ar", ativa: false });
  it.each([
    { caso: "a move keeps every number", antes: ["a", "b", "c"], depois: ["c", "a", "b"], numeros: { c: 3, a: 1, b: 2 } },
    { caso: "a new tab takes the smallest free number", antes: ["a", "b", "c"], depois: ["a", "c", "d"], numeros: { a: 1, c: 3, d: 2 } },
    { caso: "the first list is numbered in its order", antes: [], depois: ["x", "y"], numeros: { x: 1, y: 2 } },
  ])("$caso", ({ antes, depois, numeros }) => {
    const primeiro = numerar(new Map(), antes.map(sem));
    expect(Object.fromEntries(numerar(primeiro, depois.map(sem)))).toEqual(numeros);
  });

  it("the host's number stands, also for a page that starts afresh (a restart, a sign-in again)", () => {
    const doHost = (contaId: string, numeroDeAbertura?: number): Aba => ({ ...sem(contaId), numeroDeAbertura });
    expect(Object.fromEntries(numerar(new Map(), [doHost("y", 2), doHost("z", 1), doHost("w")]))).toEqual({ y: 2, z: 1, w: 3 });
  });

  it("a tab moved on the bar keeps its name", () => {
    const acoes = { aoAtivar: vi.fn(), aoAdicionar: vi.fn(), aoRemover: vi.fn(), aoApelidar: vi.fn(), aoReordenar: vi.fn(), aoRecarregar: vi.fn() };
    const { rerender } = render(<BarraAbas abas={[sem("a"), sem("b")]} emConversa {...acoes} />);
    rerender(<BarraAbas abas={[sem("b"), sem("a")]} emConversa {...acoes} />);
    expect(screen.getAllByRole("tab").map((t) => t.getAttribute("title"))).toEqual(["Número 2 — No ar (Ctrl+1)", "Número 1 — No ar (Ctrl+2)"]);
  });
});

describe("unread badge", () => {
  it("shows the count (99+ above 99) and names it in the tab for screen readers", () => {
    montar([
      { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true, naoLidas: 99 },
      { contaId: "b", apelido: "Loja Norte", estado: "no_ar", ativa: false, naoLidas: 100 },
      { contaId: "c", apelido: "Suporte", estado: "no_ar", ativa: false, naoLidas: 1 },
      { contaId: "d", apelido: "Sem contagem", estado: "conectando", ativa: false },
      { contaId: "e", apelido: "Lixo", estado: "no_ar", ativa: false, naoLidas: -2 },
    ]);
    const abas = within(screen.getByRole("tablist")).getAllByRole("tab");
    expect(abas.map((a) => a.getAttribute("aria-label"))).toEqual([
      "Loja Centro — No ar, 99 mensagens não lidas",
      "Loja Norte — No ar, 100 mensagens não lidas",
      "Suporte — No ar, 1 mensagem não lida",
      "Sem contagem — Conectando",
      "Lixo — No ar",
    ]);
    expect(abas.map((a) => a.querySelector(".aba-contador")?.textContent ?? null)).toEqual(["99", "99+", "1", null, null]);
    // The tooltip stays on the tab's name and state.
    expect(abas[0]).toHaveAttribute("title", "Loja Centro — No ar (Ctrl+1)");
  });

  it("a dropped number says why in its tooltip", () => {
    montar([
      { contaId: "a", apelido: "a", numero: "+5511987654321", estado: "caiu", ativa: true, motivoSaida: "BANIDO" },
      { contaId: "b", apelido: "Loja Norte", estado: "caiu", ativa: false, motivoSaida: "LOGOUT_REMOTO" },
      { contaId: "c", apelido: "Suporte", estado: "caiu", ativa: false, motivoSaida: "OUTRO" },
    ]);
    expect(screen.getAllByRole("tab").map((a) => a.getAttribute("title"))).toEqual([
      "+55 11 98765-4321 — Fora do ar: O WhatsApp bloqueou este número (Ctrl+1)",
      "Loja Norte — Fora do ar: O WhatsApp encerrou a sessão neste computador (Ctrl+2)",
      "Suporte — Fora do ar (Ctrl+3)",
    ]);
  });
});
