import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { itensDoMenu } from "../menu/teclasDoMenu";
import { BarraAbas } from "./BarraAbas";
import { novaOrdem } from "./novaOrdem";
import type { Aba } from "../plataforma/abas";

const ABAS: Aba[] = [
  { contaId: "conta-01", apelido: "Vendas 01", estado: "no_ar", ativa: true },
  { contaId: "conta-02", apelido: "Vendas 02", estado: "pedindo_qr", ativa: false },
  { contaId: "conta-03", apelido: "Suporte", estado: "conectando", ativa: false },
  { contaId: "conta-04", apelido: "+55 11 90000-0004", estado: "caiu", ativa: false },
];

function montar(props: Partial<Parameters<typeof BarraAbas>[0]> = {}) {
  const acoes = {
    aoAtivar: vi.fn(),
    aoAdicionar: vi.fn(),
    aoRemover: vi.fn(),
    aoApelidar: vi.fn(),
    aoReordenar: vi.fn(),
    aoRecarregar: vi.fn(),
  };
  const arvore = (abas: Aba[]) => (
    <div>
      <p>fora da barra</p>
      <BarraAbas abas={abas} emConversa {...acoes} {...props} />
    </div>
  );
  const resultado = render(arvore(props.abas ?? ABAS));
  /** A new list from the host, into the same bar. */
  const anunciar = (abas: Aba[]) => resultado.rerender(arvore(abas));
  const aba = (apelido: string) => screen.getByRole("tab", { name: new RegExp(`^${apelido.replace("+", "\\+")}`) });
  return { ...acoes, ...resultado, aba, anunciar };
}

describe("rendering", () => {
  it("labels every tab with its state and marks the active one only in conversation mode", () => {
    const { rerender, aoAtivar, aoAdicionar, aoApelidar, aoRemover, aoReordenar, aoRecarregar } = montar();
    const lista = screen.getByRole("tablist", { name: "Numeros abertos" });
    const abas = within(lista).getAllByRole("tab");
    expect(abas.map((a) => a.getAttribute("title"))).toEqual([
      "Vendas 01 — No ar (Ctrl+1)",
      "Vendas 02 — Aguardando leitura do QR (Ctrl+2)",
      "Suporte — Conectando (Ctrl+3)",
      "+55 11 90000-0004 — Fora do ar (Ctrl+4)",
    ]);
    expect(abas.map((a) => a.getAttribute("aria-selected"))).toEqual(["true", "false", "false", "false"]);

    rerender(
      <BarraAbas abas={ABAS} emConversa={false} {...{ aoAtivar, aoAdicionar, aoApelidar, aoRemover, aoReordenar, aoRecarregar }} />,
    );
    expect(screen.getAllByRole("tab").map((a) => a.getAttribute("aria-selected"))).toEqual(["false", "false", "false", "false"]);
  });

  it("an empty list shows its line; '+' asks the host and adds nothing by itself", async () => {
    const { aoAdicionar } = montar({ abas: [] });
    expect(screen.getByText("Nenhum numero aberto. Use o + para conectar um.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Adicionar ou conectar numero" }));
    expect(aoAdicionar).toHaveBeenCalledTimes(1);
    expect(screen.queryAllByRole("tab")).toHaveLength(0);
  });

  it("the body of a tab activates it", async () => {
    const { aoAtivar } = montar();
    await userEvent.click(screen.getByRole("tab", { name: /^Suporte/ }));
    expect(aoAtivar).toHaveBeenCalledWith("conta-03");
  });
});

describe("menu", () => {
  it("opening one tab's menu and then another's leaves only the second; Escape closes it", async () => {
    montar();
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Vendas 01" }));
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Suporte" }));
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Opcoes de Suporte" })).toHaveAttribute("aria-expanded", "true");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("the menu button toggles; a click elsewhere closes; a click inside does not", async () => {
    montar();
    const botao = screen.getByRole("button", { name: "Opcoes de Vendas 02" });
    await userEvent.click(botao);
    await userEvent.click(botao);
    expect(screen.queryByRole("menu")).toBeNull();
    await userEvent.click(botao);
    await userEvent.click(screen.getByRole("menu"));
    expect(screen.getByRole("menu")).toBeInTheDocument();
    await userEvent.click(screen.getByText("fora da barra"));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("'Fechar aba' closes the tab at once, keeping its login", async () => {
    const { aoRemover, aoAtivar } = montar();
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Vendas 02" }));
    await userEvent.click(screen.getByRole("menuitem", { name: /^Fechar aba/ }));
    expect(aoRemover).toHaveBeenCalledWith("conta-02", false);
    expect(aoAtivar).not.toHaveBeenCalled();
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    { resposta: "Cancelar", envio: null },
    { resposta: "Remover e sair", envio: ["conta-02", true] },
  ])("'Remover e sair do WhatsApp' asks first; $resposta sends $envio", async ({ resposta, envio }) => {
    const { aoRemover, aoAtivar } = montar();
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Vendas 02" }));
    await userEvent.click(screen.getByRole("menuitem", { name: /^Remover e sair do WhatsApp/ }));
    expect(screen.queryByRole("menu")).toBeNull();
    const dialogo = screen.getByRole("dialog", { name: "Remover Vendas 02 e sair do WhatsApp?" });
    expect(aoRemover).not.toHaveBeenCalled();
    await userEvent.click(within(dialogo).getByRole("button", { name: resposta }));
    expect(screen.queryByRole("dialog")).toBeNull();
    if (envio) expect(aoRemover).toHaveBeenCalledWith(...envio);
    else expect(aoRemover).not.toHaveBeenCalled();
    expect(aoAtivar).not.toHaveBeenCalled();
    expect(screen.getByRole("tab", { name: /^Vendas 02/ })).toHaveFocus();
  });
});

describe("a page that stopped", () => {
  it("says why in its tab and any tab's menu reloads its page", async () => {
    const parada: Aba = { contaId: "conta-05", apelido: "Loja", estado: "parou", motivoParada: "sem_resposta", ativa: false };
    const { aoRecarregar, aba } = montar({ abas: [...ABAS, parada] });
    expect(aba("Loja")).toHaveAttribute("title", "Loja — A página parou: a página deixou de responder (Ctrl+5)");
    for (const [apelido, conta] of [["Loja", "conta-05"], ["Vendas 01", "conta-01"]]) {
      await userEvent.click(screen.getByRole("button", { name: `Opcoes de ${apelido}` }));
      await userEvent.click(screen.getByRole("menuitem", { name: "Recarregar a página" }));
      expect(aoRecarregar).toHaveBeenLastCalledWith(conta);
      expect(screen.queryByRole("menu")).toBeNull();
    }
  });
});

describe("rename", () => {
  async function comecar(apelido = "Vendas 02") {
    await userEvent.click(screen.getByRole("button", { name: `Opcoes de ${apelido}` }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Apelidar" }));
    return screen.getByRole("textbox", { name: `Novo apelido de ${apelido}` });
  }

  it.each([
    { caso: "Enter on the unchanged nickname still sends it", digitar: "{Enter}", envio: "Vendas 02" },
    { caso: "Enter sends the trimmed text", digitar: "{Control>}a{/Control}  Loja Centro  {Enter}", envio: "Loja Centro" },
    { caso: "Enter with only spaces sends nothing", digitar: "{Control>}a{/Control}   {Enter}", envio: null },
    { caso: "Escape sends nothing", digitar: "{Control>}a{/Control}Outro{Escape}", envio: null },
    { caso: "leaving unchanged sends nothing", digitar: "{Tab}", envio: null },
    { caso: "leaving with a new name sends it", digitar: "{Control>}a{/Control}Outro {Tab}", envio: "Outro" },
    { caso: "leaving with only spaces sends nothing", digitar: "{Control>}a{/Control}  {Tab}", envio: null },
  ])("$caso", async ({ digitar, envio }) => {
    const { aoApelidar } = montar();
    const campo = await comecar();
    expect(campo).toHaveValue("Vendas 02");
    expect(campo).toHaveFocus();
    await userEvent.keyboard(digitar);
    expect(aoApelidar.mock.calls).toEqual(envio === null ? [] : [["conta-02", envio]]);
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("clicking the input does not activate the tab, and a tab being renamed cannot be dragged", async () => {
    const { aoAtivar, aba } = montar();
    const campo = await comecar("Suporte");
    await userEvent.click(campo);
    expect(aoAtivar).not.toHaveBeenCalled();
    expect(aba("Suporte")).toHaveAttribute("draggable", "false");
    expect(aba("Vendas 01")).toHaveAttribute("draggable", "true");
  });
});

describe("drag and drop", () => {
  function arrastar(origem: HTMLElement, destino: HTMLElement) {
    fireEvent.dragStart(origem);
    fireEvent.dragOver(destino);
    fireEvent.drop(destino);
    fireEvent.dragEnd(origem);
  }

  it.each([
    { de: "Vendas 01", para: "Suporte", ordem: ["conta-02", "conta-03", "conta-01", "conta-04"] },
    { de: "+55 11 90000-0004", para: "Vendas 02", ordem: ["conta-01", "conta-04", "conta-02", "conta-03"] },
    { de: "Suporte", para: "Suporte", ordem: null },
  ])("$de onto $para", ({ de, para, ordem }) => {
    const { aoReordenar, aba } = montar();
    arrastar(aba(de), aba(para));
    expect(aoReordenar.mock.calls).toEqual(ordem ? [[ordem]] : []);
    // the bar waits for the host's announcement instead of moving the tab itself
    expect(screen.getAllByRole("tab").map((t) => t.title.split(" — ")[0])).toEqual(ABAS.map((a) => a.apelido));
  });

  it("marks the drop target while hovered and clears it on leave", () => {
    const { aba } = montar();
    fireEvent.dragStart(aba("Vendas 01"));
    fireEvent.dragOver(aba("Suporte"));
    expect(aba("Suporte")).toHaveClass("alvo");
    fireEvent.dragLeave(aba("Suporte"));
    expect(aba("Suporte")).not.toHaveClass("alvo");
  });

  it.each([
    { caso: "nothing dragged", arrastada: null, alvo: "b" },
    { caso: "a dragged id no longer in the list", arrastada: "z", alvo: "b" },
    { caso: "a target no longer in the list", arrastada: "a", alvo: "z" },
  ])("computes no order for $caso", ({ arrastada, alvo }) => {
    expect(novaOrdem(["a", "b", "c"], arrastada, alvo)).toBeNull();
  });
});

describe("keyboard and screen reader", () => {
  const paradas = () => screen.getAllByRole("tab").filter((t) => t.tabIndex === 0);
  const anuncio = () => document.querySelector(".abas-anuncio")!;

  it("the tab list holds only tabs, with one tab stop on the selected tab", () => {
    montar();
    const lista = screen.getByRole("tablist", { name: "Numeros abertos" });
    expect([...lista.children].map((e) => e.getAttribute("role"))).toEqual(["tab", "tab", "tab", "tab"]);
    expect(paradas().map((t) => t.dataset.conta)).toEqual(["conta-01"]);
    cleanup();
    montar({ abas: [] });
    expect(screen.getByRole("tablist").children).toHaveLength(0);
    expect(screen.getByText("Nenhum numero aberto. Use o + para conectar um.").closest('[role="tablist"]')).toBeNull();
  });

  it.each([
    { teclas: "{ArrowRight}", foco: "conta-02" },
    { teclas: "{ArrowLeft}", foco: "conta-04" },
    { teclas: "{ArrowRight}{ArrowRight}{ArrowRight}{ArrowRight}", foco: "conta-01" },
    { teclas: "{End}", foco: "conta-04" },
    { teclas: "{End}{Home}", foco: "conta-01" },
  ])("$teclas moves the focus and the tab stop to $foco, without activating", async ({ teclas, foco }) => {
    const { aoAtivar } = montar();
    screen.getAllByRole("tab")[0].focus();
    await userEvent.keyboard(teclas);
    expect(document.activeElement).toHaveAttribute("data-conta", foco);
    expect(paradas().map((t) => t.dataset.conta)).toEqual([foco]);
    expect(aoAtivar).not.toHaveBeenCalled();
    await userEvent.keyboard("{Enter}");
    expect(aoAtivar).toHaveBeenCalledWith(foco);
  });

  it("coming back into the list lands on the selected tab, wherever the focus last was", async () => {
    montar();
    screen.getAllByRole("tab")[0].focus();
    await userEvent.keyboard("{ArrowRight}{ArrowRight}");
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Opcoes de Suporte" })).toHaveFocus();
    await userEvent.tab();
    await userEvent.tab();
    expect(document.body).toHaveFocus();
    expect(paradas().map((t) => t.dataset.conta)).toEqual(["conta-01"]);
  });

  it("Tab goes from the tab to its menu button, then to '+'", async () => {
    montar();
    await userEvent.tab();
    expect(screen.getByRole("tab", { name: /^Vendas 01/ })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Opcoes de Vendas 01" })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Adicionar ou conectar numero" })).toHaveFocus();
  });

  it("a menu takes the focus, steps with the arrows, and gives it back to its button on Escape", async () => {
    const aoMenuAberto = vi.fn();
    montar({ aoMenuAberto });
    const botao = screen.getByRole("button", { name: "Opcoes de Vendas 02" });
    botao.focus();
    await userEvent.keyboard("{Enter}");
    // The colours are items of the menu too (radio items): the arrows pass them.
    const itens = itensDoMenu(screen.getByRole("menu", { name: "Opcoes de Vendas 02" }));
    const ultimo = itens.length - 1;
    expect(itens[0]).toHaveFocus();
    expect(aoMenuAberto).toHaveBeenLastCalledWith(true);
    for (const [tecla, item] of [["{ArrowDown}", 1], ["{End}", ultimo], ["{ArrowDown}", 0], ["{ArrowUp}", ultimo], ["{Home}", 0]] as const) {
      await userEvent.keyboard(tecla);
      expect(itens[item]).toHaveFocus();
    }
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(botao).toHaveFocus();
    expect(aoMenuAberto).toHaveBeenLastCalledWith(false);
  });

  it.each([
    { caso: "Tab", teclas: "{Tab}", foco: "Adicionar ou conectar numero" },
    { caso: "Shift+Tab", teclas: "{Shift>}{Tab}{/Shift}", foco: "Opcoes de Suporte" },
  ])("$caso leaves an open menu closed behind it", async ({ teclas, foco }) => {
    const aoMenuAberto = vi.fn();
    montar({ aoMenuAberto });
    await userEvent.click(screen.getByRole("button", { name: "Opcoes de Suporte" }));
    expect(screen.getAllByRole("menuitem")[0]).toHaveFocus();
    await userEvent.keyboard(teclas);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(aoMenuAberto).toHaveBeenLastCalledWith(false);
    expect(document.activeElement?.closest("[role=menu]")).toBeNull();
    if (foco.startsWith("Adicionar")) expect(screen.getByRole("button", { name: foco })).toHaveFocus();
  });

  it("Shift+F10 on a tab opens its menu", async () => {
    montar();
    screen.getByRole("tab", { name: /^Suporte/ }).focus();
    await userEvent.keyboard("{Shift>}{F10}{/Shift}");
    expect(screen.getByRole("menu", { name: "Opcoes de Suporte" })).toBeInTheDocument();
  });

  it.each([
    { caso: "Enter", teclas: "Outro{Enter}" },
    { caso: "Escape", teclas: "{Escape}" },
  ])("a rename ended with $caso leaves the focus on its tab", async ({ teclas }) => {
    montar();
    screen.getByRole("button", { name: "Opcoes de Suporte" }).focus();
    await userEvent.keyboard("{Enter}{Enter}");
    expect(screen.getByRole("textbox", { name: "Novo apelido de Suporte" })).toHaveFocus();
    await userEvent.keyboard(teclas);
    expect(screen.getByRole("tab", { name: /^Suporte/ })).toHaveFocus();
  });

  it("Control+Shift+arrows move a tab, and the move is announced once the host shows it", async () => {
    const { aoReordenar, anunciar } = montar();
    const vendas = screen.getByRole("tab", { name: /^Vendas 01/ });
    vendas.focus();
    await userEvent.keyboard("{Control>}{Shift>}{ArrowLeft}{/Shift}{/Control}");
    expect(aoReordenar).not.toHaveBeenCalled();
    await userEvent.keyboard("{Control>}{Shift>}{ArrowRight}{/Shift}{/Control}");
    expect(aoReordenar.mock.calls).toEqual([[["conta-02", "conta-01", "conta-03", "conta-04"]]]);
    expect(anuncio()).toHaveTextContent("");

    anunciar([ABAS[1], ABAS[0], ABAS[2], ABAS[3]]);
    expect(anuncio()).toHaveTextContent("Vendas 01 na posição 2 de 4.");
    expect(screen.getByRole("tab", { name: /^Vendas 01/ })).toHaveFocus();
  });

  it("when the focused tab is closed, the focus goes to the tab that takes its place", async () => {
    const { anunciar } = montar();
    const botao = screen.getByRole("button", { name: "Opcoes de Suporte" });
    await userEvent.click(botao);
    await userEvent.click(screen.getByRole("menuitem", { name: /^Fechar aba/ }));
    expect(screen.getByRole("tab", { name: /^Suporte/ })).toHaveFocus();
    anunciar(ABAS.filter((a) => a.contaId !== "conta-03"));
    expect(screen.getByRole("tab", { name: /^\+55/ })).toHaveFocus();
  });
});
