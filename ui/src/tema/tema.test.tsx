import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { definirSistemaEscuro } from "../testes/midia";
import { ChaveTema } from "./ChaveTema";
import { aplicarTemaGuardado, escolhaGuardada, EVENTO_TEMA, seguirSistema, temaEmVigor } from "./tema";

const raiz = document.documentElement;

function chave() {
  return screen.getByRole("switch");
}

describe("theme selection", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    { caso: "nothing stored, light system", guardado: null, sistemaEscuro: false, tema: "claro", escolha: "sistema" },
    { caso: "nothing stored, dark system", guardado: null, sistemaEscuro: true, tema: "escuro", escolha: "sistema" },
    { caso: "claro stored beats a dark system", guardado: "claro", sistemaEscuro: true, tema: "claro", escolha: "claro" },
    { caso: "escuro stored beats a light system", guardado: "escuro", sistemaEscuro: false, tema: "escuro", escolha: "escuro" },
    { caso: "an invalid stored value is nothing", guardado: "sistema", sistemaEscuro: true, tema: "escuro", escolha: "sistema" },
  ])("$caso", ({ guardado, sistemaEscuro, tema, escolha }) => {
    if (guardado) localStorage.setItem("miru-tema", guardado);
    definirSistemaEscuro(sistemaEscuro);
    aplicarTemaGuardado();
    expect(temaEmVigor()).toBe(tema);
    expect(escolhaGuardada()).toBe(escolha);
    expect(raiz.hasAttribute("data-tema")).toBe(guardado === "claro" || guardado === "escuro");
  });

  it("follows the system live while nothing is stored", () => {
    render(<ChaveTema />);
    expect(chave()).toHaveAttribute("data-tema-atual", "claro");
    act(() => definirSistemaEscuro(true));
    expect(chave()).toHaveAttribute("data-tema-atual", "escuro");
    expect(chave()).toBeChecked();
    expect(raiz.hasAttribute("data-tema")).toBe(false);
  });

  it("one click while following a dark system stores claro and turns the page light", async () => {
    definirSistemaEscuro(true);
    const anuncios: string[] = [];
    window.addEventListener(EVENTO_TEMA, (e) => anuncios.push((e as CustomEvent).detail));
    render(<ChaveTema />);
    expect(chave()).toHaveAccessibleName("Mudar para o tema claro");
    expect(chave()).toHaveAttribute("title", "Tema claro");

    await userEvent.click(chave());

    expect(localStorage.getItem("miru-tema")).toBe("claro");
    expect(raiz.getAttribute("data-tema")).toBe("claro");
    expect(anuncios).toEqual(["claro"]);
    expect(chave()).not.toBeChecked();
    expect(chave()).toHaveAccessibleName("Mudar para o tema escuro");
    expect(chave()).toHaveAttribute("title", "Tema escuro");
    // the switch always stores an explicit choice, so the system no longer decides
    act(() => definirSistemaEscuro(false));
    act(() => definirSistemaEscuro(true));
    expect(chave()).toHaveAttribute("data-tema-atual", "claro");
  });

  it("returning to the system removes the key and announces the system's theme", () => {
    localStorage.setItem("miru-tema", "claro");
    aplicarTemaGuardado();
    definirSistemaEscuro(true);
    const anuncios: string[] = [];
    window.addEventListener(EVENTO_TEMA, (e) => anuncios.push((e as CustomEvent).detail));
    seguirSistema();
    expect(localStorage.getItem("miru-tema")).toBeNull();
    expect(raiz.hasAttribute("data-tema")).toBe(false);
    expect(anuncios).toEqual(["escuro"]);
  });

  it("with storage that throws, the page follows the system and the switch keeps working", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("bloqueado", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("bloqueado", "SecurityError");
    });
    definirSistemaEscuro(true);
    aplicarTemaGuardado();
    render(<ChaveTema />);
    expect(chave()).toHaveAttribute("data-tema-atual", "escuro");

    await userEvent.click(chave());
    expect(raiz.getAttribute("data-tema")).toBe("claro");
    expect(chave()).toHaveAttribute("data-tema-atual", "claro");
    await userEvent.click(chave());
    expect(raiz.getAttribute("data-tema")).toBe("escuro");
    expect(chave()).toHaveAttribute("data-tema-atual", "escuro");
  });

  it("spins the new icon only from the first click on", async () => {
    const { container } = render(<ChaveTema />);
    expect(container.querySelector(".gira")).toBeNull();
    await userEvent.click(chave());
    expect(container.querySelector(".chave-tema-icone.gira")).not.toBeNull();
  });
});
