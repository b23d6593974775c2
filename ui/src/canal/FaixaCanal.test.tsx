import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ponteFalsa } from "../testes/ponteFalsa";
import { FaixaCanal } from "./FaixaCanal";

// The seller's words, as they read them: a change to the bar's text must show here.
const TEXTO_SEM_CONEXAO = "Sem conexão com o servidor do MIRU. Tentando de novo…";
const TEXTO_REJEITADO = "Sua sessão do aplicativo terminou. Feche o MIRU e abra de novo para entrar.";

const AGORA = Date.parse("2026-12-14T21:00:00Z");
const iso = (ms: number) => new Date(ms).toISOString();
const texto = () => screen.getByRole("status").textContent;

async function montar(resposta: unknown) {
  const host = ponteFalsa({ canal_estado: resposta });
  render(<FaixaCanal ponte={host.ponte} />);
  await act(async () => {});
  return host;
}

describe("channel bar", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(AGORA);
  });
  afterEach(() => vi.useRealTimers());

  it("shows after 15 s without a connection and goes as soon as it connects", async () => {
    const host = await montar({ conectado: false, desde: iso(AGORA) });
    expect(host.comandos("canal_estado")).toEqual([{}]);
    await act(async () => vi.advanceTimersByTime(14_900));
    expect(texto()).toBe("");
    await act(async () => vi.advanceTimersByTime(100));
    expect(texto()).toBe(TEXTO_SEM_CONEXAO);

    act(() => host.anunciar("canal://estado", { conectado: true, desde: iso(Date.now()) }));
    expect(texto()).toBe("");
    // A new drop waits its own 15 s.
    act(() => host.anunciar("canal://estado", { conectado: false, desde: iso(Date.now()) }));
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(texto()).toBe("");
    await act(async () => vi.advanceTimersByTime(5_000));
    expect(texto()).toBe(TEXTO_SEM_CONEXAO);
  });

  it("a page that starts late shows a drop that is already old at once", async () => {
    await montar({ conectado: false, desde: iso(AGORA - 40_000) });
    expect(texto()).toBe(TEXTO_SEM_CONEXAO);
  });

  it("a host clock ahead of the page's does not hold the bar back", async () => {
    await montar({ conectado: false, desde: iso(AGORA + 3_600_000) });
    await act(async () => vi.advanceTimersByTime(15_000));
    expect(texto()).toBe(TEXTO_SEM_CONEXAO);
  });

  it("a rejected session says so at once and stays", async () => {
    const host = await montar({ conectado: true, desde: iso(AGORA) });
    expect(texto()).toBe("");
    act(() => host.anunciar("canal://estado", { conectado: false, desde: iso(AGORA), rejeitado: true }));
    expect(texto()).toBe(TEXTO_REJEITADO);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(texto()).toBe(TEXTO_REJEITADO);
  });

  it("an announcement before the answer wins; a failed or odd answer shows nothing", async () => {
    let responder: (v: unknown) => void = () => undefined;
    const host = ponteFalsa({ canal_estado: () => new Promise((r) => (responder = r)) });
    render(<FaixaCanal ponte={host.ponte} />);
    act(() => host.anunciar("canal://estado", { conectado: true, desde: iso(AGORA) }));
    await act(async () => responder({ conectado: false, desde: iso(AGORA - 60_000) }));
    expect(texto()).toBe("");

    for (const resposta of [new Error("canal nao iniciado"), { conectado: "nao" }, null]) {
      document.body.innerHTML = "";
      await montar(resposta);
      await act(async () => vi.advanceTimersByTime(60_000));
      expect(texto()).toBe("");
    }
  });

  it("without the host there is no bar", () => {
    const { container } = render(<FaixaCanal ponte={null} />);
    expect(container).toBeEmptyDOMElement();
  });
});
