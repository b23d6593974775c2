import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderizarAplicacao, semSessao, sessaoValida, usuario } from "../testes/aplicacao";
import { ponteFalsa } from "../testes/ponteFalsa";
import type { Aba } from "../plataforma/abas";
import { criarRelatorArea } from "./areaConversa";

const LISTA: Aba[] = [
  { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true },
  { contaId: "b", apelido: "Loja Norte", estado: "pedindo_qr", ativa: false },
];

let retangulo = { left: 248, top: 49, width: 1032, height: 751 };

beforeEach(() => {
  retangulo = { left: 248, top: 49, width: 1032, height: 751 };
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const r = this.classList.contains("area-conversa") ? retangulo : { left: 0, top: 0, width: 0, height: 0 };
    return { ...r, x: r.left, y: r.top, right: r.left + r.width, bottom: r.top + r.height, toJSON: () => r } as DOMRect;
  });
});

function montar(rota: string, lista: Aba[] = LISTA) {
  const falsa = ponteFalsa({ abas_listar: lista });
  sessaoValida(usuario());
  const app = renderizarAplicacao(rota, { ponte: falsa.ponte });
  return { ...falsa, ...app, areas: () => falsa.comandos("casca_definir_area_conversa") };
}

describe("conversation area", () => {
  it("shows the active account's placeholder, or the empty one", async () => {
    const { anunciar } = montar("/conversa");
    const area = await screen.findByRole("region", { name: "Conversa" });
    await within(area).findByText("Loja Centro");
    expect(area).toHaveTextContent("Numero no ar. As conversas aparecem aqui.");
    expect(area).toHaveTextContent("O WhatsApp Web deste numero e exibido aqui dentro do aplicativo.");
    act(() => anunciar("abas://atualizadas", []));
    expect(area).toHaveTextContent("Nenhum numero aberto");
    expect(area).toHaveTextContent("Use o + na barra de abas para adicionar e conectar um numero.");
  });

  it("reports its rectangle in conversation mode, follows resizes, and reports an empty area elsewhere", async () => {
    const { areas } = montar("/conversa");
    await screen.findByRole("region", { name: "Conversa" });
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 248, y: 49, largura: 1032, altura: 751 }));

    retangulo = { left: 60, top: 49, width: 700, height: 551 };
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(areas().at(-1)).toEqual({ x: 60, y: 49, largura: 700, altura: 551 });
    const quantas = areas().length;
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(areas()).toHaveLength(quantas);

    await userEvent.click(screen.getByRole("link", { name: "Blacklist" }));
    expect(areas().at(-1)).toEqual({ x: 0, y: 0, largura: 0, altura: 0 });
    await userEvent.click(screen.getByRole("button", { name: "Conversa" }));
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 60, y: 49, largura: 700, altura: 551 }));
  });

  it("a report the host refused is sent again, the same rectangle too; one it took is not", async () => {
    let recusas = 1;
    const { ponte, comandos } = ponteFalsa({
      casca_definir_area_conversa: () => {
        if (recusas-- > 0) throw "casca nao iniciada";
        return null;
      },
    });
    const relatar = criarRelatorArea(ponte);
    const area = { x: 248, y: 49, largura: 1032, altura: 751 };
    relatar(area);
    // The reporter's own handler of the refusal runs before this one.
    await vi.mocked(ponte.invoke).mock.results[0].value.catch(() => {});
    relatar(area);
    await vi.mocked(ponte.invoke).mock.results[1].value;
    relatar(area);
    expect(comandos("casca_definir_area_conversa")).toEqual([area, area]);
  });

  it("steps the account view aside while a tab menu is open", async () => {
    const { areas } = montar("/conversa");
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 248, y: 49, largura: 1032, altura: 751 }));
    await userEvent.click(await screen.findByRole("button", { name: "Opcoes de Loja Norte" }));
    expect(areas().at(-1)).toEqual({ x: 0, y: 0, largura: 0, altura: 0 });
    await userEvent.keyboard("{Escape}");
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 248, y: 49, largura: 1032, altura: 751 }));
  });

  it("steps the account view aside while a dialog of the page is open", async () => {
    const { areas } = montar("/conversa");
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 248, y: 49, largura: 1032, altura: 751 }));
    await userEvent.click(screen.getByRole("button", { name: "Sair da conta" }));
    expect(await screen.findByRole("dialog", { name: "Sair da conta?" })).toBeInTheDocument();
    expect(areas().at(-1)).toEqual({ x: 0, y: 0, largura: 0, altura: 0 });
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 248, y: 49, largura: 1032, altura: 751 }));
  });

  it("reports an empty area when the shell starts outside the conversation and when it goes away", async () => {
    const { areas, unmount } = montar("/");
    await screen.findByRole("heading", { name: "Início" });
    expect(areas()).toEqual([{ x: 0, y: 0, largura: 0, altura: 0 }]);
    await userEvent.click(await screen.findByRole("tab", { name: /^Loja Norte/ }));
    await waitFor(() => expect(areas().at(-1)).toEqual({ x: 248, y: 49, largura: 1032, altura: 751 }));
    unmount();
    expect(areas().at(-1)).toEqual({ x: 0, y: 0, largura: 0, altura: 0 });
  });
});

it("reports an empty area while the page starts and asks for a sign-in, before any shell layout", async () => {
  const falsa = ponteFalsa({ abas_listar: LISTA });
  semSessao();
  renderizarAplicacao("/conversa", { ponte: falsa.ponte });
  await screen.findByRole("heading", { name: "Entrar" });
  expect(falsa.comandos("casca_definir_area_conversa")).toEqual([{ x: 0, y: 0, largura: 0, altura: 0 }]);
});

describe("tab bar in the shell", () => {
  it("activating a tab outside the conversation sends aba_ativar and opens /conversa; no tab looks active before", async () => {
    const { comandos } = montar("/blacklist");
    const tab = await screen.findByRole("tab", { name: /^Loja Norte/ });
    expect(screen.getAllByRole("tab").map((t) => t.getAttribute("aria-selected"))).toEqual(["false", "false"]);
    await userEvent.click(tab);
    expect(comandos("aba_ativar")).toEqual([{ contaId: "b" }]);
    expect(window.location.hash).toBe("#/conversa");
    // the host has not announced a change yet, so its own active tab is still the one drawn
    expect(screen.getByRole("tab", { name: /^Loja Centro/ })).toHaveAttribute("aria-selected", "true");
  });

  it("+ asks the host for a new tab and opens the conversation, where its QR code shows", async () => {
    const { comandos } = montar("/");
    await userEvent.click(await screen.findByRole("button", { name: "Adicionar ou conectar numero" }));
    expect(comandos("aba_adicionar")).toEqual([{}]);
    expect(window.location.hash).toBe("#/conversa");
  });

  it("opens the conversation when the host asks for it (a notification was clicked)", async () => {
    const { anunciar } = montar("/blacklist");
    await screen.findByRole("tab", { name: /^Loja Norte/ });
    act(() => anunciar("abas://abrir-conversa", { contaId: "b" }));
    expect(window.location.hash).toBe("#/conversa");
  });

  it("without the host, the demonstration tabs are shown", async () => {
    sessaoValida(usuario());
    renderizarAplicacao("/conversa");
    expect(await screen.findByRole("tab", { name: /^Vendas 01/ })).toHaveAttribute("aria-selected", "true");
    expect(screen.getAllByRole("tab")).toHaveLength(4);
  });
});
